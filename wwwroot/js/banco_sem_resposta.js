/*
 * banco_sem_resposta.js: on the page that answers a submit not done (the
 * session's earlier request still waits for the database), marks what the
 * tab sent (kept in this tab's storage by iw.js at the submit) to be put
 * back when the agenda's page opens again, and says so. The page that opens
 * next puts it back when it is the page the submit left (iw.js).
 */
(function (window, document) {
  'use strict';
  var key = 'iw-enviado';
  var sent = null;
  try { sent = JSON.parse(window.sessionStorage.getItem(key)); } catch (e) { sent = null; }
  if (!sent || !sent.values) return;
  sent.putBack = true;
  try { window.sessionStorage.setItem(key, JSON.stringify(sent)); } catch (e) { return; }
  var show = function () {
    var el = document.getElementById('digitado');
    if (el) el.hidden = false;
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
  else show();
})(window, document);
