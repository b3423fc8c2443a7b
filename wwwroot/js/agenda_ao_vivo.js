/*
 * agenda_ao_vivo.js: the agenda's calendar follows the other desks.
 *
 * After the calendar is built the server sends AgendaAoVivo.ouve(medico,
 * topico, contador): the doctor shown, the name of the doctor's notices and
 * the count of changes the calendar already has. The page then keeps one
 * light connection open (server-sent events on /$/avisos) that tells only
 * that count when another desk books, cancels, moves or changes the state of
 * an appointment of this doctor. On a new count the page asks for the
 * calendar's events through its ordinary event (EDAOVIVO and BTNATUALIZAAG);
 * the reply, AgendaAoVivo.eventos(medico, contador, eventos), puts them in
 * the calendar and colours them. Dialogs, typed texts and the calendar's
 * place stay as they are.
 *
 * A dropped connection is opened again by the browser, which says the last
 * count it got, so a change made meanwhile is caught up; one the server
 * refused (session ended, too many connections) is tried again a little
 * later, from the count the calendar has.
 */
(function (window, document, $) {
  'use strict';

  var aviso = {
    medico: 0,
    topico: '',
    contador: 0,   // changes the calendar's events include
    ultimo: 0,     // the highest count announced
    fonte: null,   // the EventSource
    pedido: 0,     // when the events were asked for (0: not waiting)
    espera: 0,     // delay before trying a refused connection again, ms
    timer: null
  };

  function fecha() {
    if (aviso.fonte) aviso.fonte.close();
    aviso.fonte = null;
    window.clearTimeout(aviso.timer);
    aviso.timer = null;
  }

  // Asks the server for the doctor's events (one request at a time).
  function pede() {
    if (aviso.pedido && Date.now() - aviso.pedido < 15000) return;
    var ed = document.getElementById('EDAOVIVO');
    var botao = document.getElementById('BTNATUALIZAAG');
    if (!ed || !botao) return;
    aviso.pedido = Date.now();
    ed.value = String(aviso.medico);
    if (typeof window.AddChangedControl === 'function') window.AddChangedControl('EDAOVIVO');
    botao.click();
  }

  function abre() {
    fecha();
    if (!window.EventSource || !aviso.topico) return;
    var fonte = new window.EventSource('/$/avisos?topico=' + encodeURIComponent(aviso.topico) +
                                       '&desde=' + aviso.contador);
    aviso.fonte = fonte;
    fonte.onopen = function () { aviso.espera = 0; };
    fonte.onmessage = function (e) {
      var dado;
      try { dado = JSON.parse(e.data); } catch (err) { return; }
      if (!dado || dado.topico !== aviso.topico || typeof dado.contador !== 'number') return;
      if (dado.contador > aviso.ultimo) aviso.ultimo = dado.contador;
      if (dado.contador !== aviso.contador) pede();
    };
    fonte.onerror = function () {
      // Still connecting: the browser tries again by itself.
      if (fonte.readyState !== window.EventSource.CLOSED || aviso.fonte !== fonte) return;
      aviso.fonte = null;
      aviso.espera = Math.min(aviso.espera ? aviso.espera * 2 : 5000, 60000);
      aviso.timer = window.setTimeout(abre, aviso.espera);
    };
  }

  window.AgendaAoVivo = {
    ouve: function (medico, topico, contador) {
      $(function () {
        if (topico === aviso.topico && aviso.fonte) {
          if (contador > aviso.contador) aviso.contador = contador;
          return;
        }
        aviso.medico = medico;
        aviso.topico = String(topico);
        aviso.contador = contador;
        aviso.ultimo = contador;
        aviso.pedido = 0;
        abre();
      });
    },
    eventos: function (medico, contador, eventos) {
      aviso.pedido = 0;
      if (medico !== aviso.medico) return;
      var $cal = $('#calendar');
      if (!$cal.length || !$cal.data('fullCalendar')) return;
      aviso.contador = contador;
      $cal.fullCalendar('removeEventSources');
      $cal.fullCalendar('addEventSource', eventos);
      if (typeof window.marcaEstados === 'function') window.marcaEstados();
      $cal.attr('data-ao-vivo', String(contador));
      // A change announced while these were read: ask again.
      if (aviso.ultimo > aviso.contador) pede();
    }
  };

  window.addEventListener('pagehide', fecha);
}(window, document, window.jQuery));
