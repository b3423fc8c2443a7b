/*
 * sessao.js: on the page that says the session expired, tells what the
 * receptionist had under way and was not saved (kept in this tab's storage
 * by iw.js when the request left), then forgets it.
 */
(function (window, document) {
  'use strict';
  var key = 'iw-nao-salvo';
  var text = null;
  try { text = window.sessionStorage.getItem(key); } catch (e) { text = null; }
  if (!text) return;
  try { window.sessionStorage.removeItem(key); } catch (e) { /* unavailable */ }
  var show = function () {
    var el = document.getElementById('nao-salvo');
    if (!el) return;
    el.textContent = text;
    el.hidden = false;
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
  else show();
})(window, document);
