/*
 * agenda_nao_salvo.js: what the agenda page has under way and not saved, for
 * the message shown when the session expired before "Salvar" (iw.js keeps
 * it): the booking whose dialog is open, named by date, time and patient.
 */
(function (window, document) {
  'use strict';
  if (!window.IW || !window.IW.notSaved) return;
  window.IW.notSaved(function () {
    var dialog = document.getElementById('cadagenda');
    if (!dialog || !/(^|\s)in(\s|$)/.test(dialog.className)) return '';
    var value = function (id) {
      var el = document.getElementById(id);
      return el ? String(el.value || '').trim() : '';
    };
    var date = value('DATAAG').slice(0, 5);
    var time = value('HORAAG').slice(0, 5);
    var who = document.getElementById('cadagenda-paciente');
    var name = who ? who.textContent.trim() : '';
    var text = 'A consulta';
    if (date) text += ' de ' + date;
    if (time) text += ' às ' + time;
    if (name) text += ' para ' + name;
    return text + ' não foi salva.';
  });
})(window, document);
