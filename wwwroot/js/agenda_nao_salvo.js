/*
 * agenda_nao_salvo.js: what the agenda page has under way and not saved, for
 * the message shown when the session expired before it reached the server
 * (iw.js keeps it): the booking whose dialog is open, named by date, time
 * and patient; a walk-in's "Salvar e marcar", named by the patient and the
 * time; a change of an appointment's state, named by the patient, the
 * appointment and the new state.
 */
(function (window, document) {
  'use strict';
  if (!window.IW || !window.IW.notSaved) return;

  var value = function (id) {
    var el = document.getElementById(id);
    return el ? String(el.value || '').trim() : '';
  };
  var text = function (id) {
    var el = document.getElementById(id);
    return el ? el.textContent.trim() : '';
  };
  var open = function (id) {
    var dialog = document.getElementById(id);
    return !!dialog && /(^|\s)in(\s|$)/.test(dialog.className);
  };
  // " de 15/12 às 10:00" for the time chosen in the calendar.
  var chosen = function () {
    var date = value('DATAAG').slice(0, 5);
    var time = value('HORAAG').slice(0, 5);
    return (date ? ' de ' + date : '') + (time ? ' às ' + time : '');
  };
  var states = {marcada: 'Marcada', chegou: 'Chegou', atendimento: 'Em atendimento',
                finalizada: 'Finalizada', faltou: 'Faltou', desmarcada: 'Desmarcada'};

  window.IW.notSaved(function (control) {
    if (control === 'BTNSALVANOVOPAC') {
      var novo = value('EDNOVONOME');
      return 'O cadastro ' + (novo ? 'de ' + novo : 'do novo paciente') +
             ' não foi salvo e a consulta' + chosen() + ' não foi marcada.';
    }
    if (control === 'BTNMUDAESTADO') {
      var quem = text('AGNOME');
      var quando = text('AGDATA') + (text('AGHORA') ? ' às ' + text('AGHORA') : '');
      var para = states[value('EDESTADO')] || value('EDESTADO');
      return 'A mudança da consulta' + (quem ? ' de ' + quem : '') + (quando ? ' (' + quando + ')' : '') +
             (para ? ' para "' + para + '"' : '') + ' não foi gravada.';
    }
    if (!open('cadagenda')) return '';
    var name = text('cadagenda-paciente');
    return 'A consulta' + chosen() + (name ? ' para ' + name : '') + ' não foi salva.';
  });
})(window, document);
