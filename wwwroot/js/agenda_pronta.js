/*
 * agenda_pronta.js: the agenda page says when its calendar is ready to be
 * used. #calendar carries data-pronta="sim" once the calendar is built, the
 * page's own scripts that change it after the set-up script (dragging,
 * colours by state, the place kept across loads) have run, and it has been
 * drawn; "nao" while a redraw one of those scripts started is pending (a
 * click landing on a calendar being redrawn is lost). Receptionists never
 * see it; scripts and tests wait for it.
 *
 * - AgendaPronta.espera(): a change of the calendar is under way; returns
 *   the function to call when it is done (once).
 * - AgendaPronta.redesenha(fn): runs fn, which changes the calendar, as such
 *   a change.
 * - AgendaPronta.quandoCriado(fn): runs fn once the set-up script has built
 *   the calendar, as such a change (counted as pending from now on).
 * - AgendaPronta.quandoPronta(fn): runs fn once the calendar is ready.
 * - AgendaPronta.marcaNoHorario("yyyy-mm-ddThh:mm:ss"): once ready, selects
 *   that time as a click on it would (the calendar's select handler opens
 *   the booking search); the day list's "+" asks for it.
 * Loaded before the page's other calendar scripts.
 */
(function (window, document, $) {
  'use strict';

  var pendentes = 0;
  var geracao = 0;   // bumped by every change, so an older check gives way
  var aoFicarPronta = [];

  function calendario() {
    var el = $ && $('#calendar');
    return el && el.length && el.data('fullCalendar') ? el : null;
  }

  function marca(valor) {
    var el = document.getElementById('calendar');
    if (el) el.setAttribute('data-pronta', valor);
  }

  // After the next frame is drawn (or a short while, in a tab not shown).
  function depoisDoDesenho(fn) {
    var feito = false;
    var uma = function () {
      if (feito) return;
      feito = true;
      window.setTimeout(fn, 0);
    };
    if (window.requestAnimationFrame) window.requestAnimationFrame(uma);
    window.setTimeout(uma, 100);
  }

  function talvezPronta() {
    if (pendentes > 0) return;
    var minha = ++geracao;
    depoisDoDesenho(function () {
      if (minha !== geracao || pendentes > 0 || !calendario()) return;
      marca('sim');
      var fila = aoFicarPronta;
      aoFicarPronta = [];
      for (var i = 0; i < fila.length; i++) fila[i]();
    });
  }

  function espera() {
    pendentes++;
    geracao++;
    marca('nao');
    var feito = false;
    return function () {
      if (feito) return;
      feito = true;
      pendentes--;
      talvezPronta();
    };
  }

  function redesenha(fn) {
    var fim = espera();
    try {
      return fn();
    } finally {
      fim();
    }
  }

  // The set-up script builds the calendar in a ready handler of the page's
  // load-time scripts, which run once the page has loaded.
  var criados = [];
  var criado = false;
  function procuraCalendario() {
    if (!calendario()) {
      window.setTimeout(procuraCalendario, 20);
      return;
    }
    criado = true;
    var fila = criados;
    criados = [];
    for (var i = 0; i < fila.length; i++) fila[i]();
  }

  function quandoCriado(fn) {
    var fim = espera();
    var roda = function () {
      try {
        fn(calendario());
      } finally {
        fim();
      }
    };
    if (criado) window.setTimeout(roda, 0);
    else criados.push(roda);
  }

  function quandoPronta(fn) {
    var el = document.getElementById('calendar');
    if (pendentes === 0 && el && el.getAttribute('data-pronta') === 'sim') fn();
    else aoFicarPronta.push(fn);
  }

  // The page's loading is a change under way until the calendar exists.
  quandoCriado(function () {});
  if (document.readyState === 'complete') procuraCalendario();
  else window.addEventListener('load', procuraCalendario);

  window.AgendaPronta = {
    espera: espera,
    redesenha: redesenha,
    quandoCriado: quandoCriado,
    quandoPronta: quandoPronta,
    marcaNoHorario: function (quando) {
      quandoPronta(function () {
        var el = calendario();
        if (!el || !window.moment) return;
        var inicio = el.fullCalendar('moment', quando);
        var passo = window.moment.duration(el.fullCalendar('option', 'slotDuration'));
        el.fullCalendar('select', inicio, inicio.clone().add(passo));
      });
    }
  };
}(window, document, window.jQuery));
