/*
 * agenda_dias.js: the days the clinic does not work, on the agenda page.
 *
 * After the calendar is built the server sends AgendaDias.fecha(dias), the
 * working days as seven '0'/'1' from Sunday to Saturday. Every day of a
 * closed weekday the calendar shows (its column or month cell and its
 * header) gets the class dia-fechado, greyed by clinic.css, on every view
 * and date the calendar moves to. The calendar's business hours (what it
 * greys inside a working day) become the settings' hours, which the
 * set-up script gave as its first and last time, on the working days: the
 * calendar's own default (09:00 to 17:00, Monday to Friday) never shows.
 *
 * confirmaDiaFechado(texto, data): the server's question when a time was
 * chosen on a closed day; confirmed, it puts the date into EDDIAFECHADO and
 * clicks BTNJANPAC again, so the booking goes on; otherwise nothing happens.
 */
(function (window, document, $) {
  'use strict';

  var fechados = [];  // weekday numbers (0: Sunday) the clinic does not work

  function marca(el) {
    var cal = el.fullCalendar('getCalendar');
    el.find('[data-date]').each(function () {
      var dia = window.moment($(this).attr('data-date'), 'YYYY-MM-DD', true);
      $(this).toggleClass('dia-fechado', dia.isValid() && fechados.indexOf(dia.day()) >= 0);
    });
    el.attr('data-dias-fechados', fechados.join(','));
    return cal;
  }

  window.AgendaDias = {
    fecha: function (dias) {
      $(function () {
        if (!/^[01]{7}$/.test(dias)) return;
        fechados = [];
        for (var i = 0; i < 7; i++) if (dias.charAt(i) === '0') fechados.push(i);
        var el = $('#calendar');
        if (!el.length || !el.data('fullCalendar')) return;
        var abertos = [];
        for (var d = 0; d < 7; d++) if (fechados.indexOf(d) < 0) abertos.push(d);
        el.fullCalendar('option', 'businessHours', {
          dow: abertos,
          start: el.fullCalendar('option', 'minTime'),
          end: el.fullCalendar('option', 'maxTime')
        });
        var cal = marca(el);
        if (!el.data('agenda-dias')) {
          el.data('agenda-dias', true);
          cal.on('viewRender', function () { marca(el); });
        }
      });
    }
  };

  window.confirmaDiaFechado = function (texto, data) {
    window.swal(
        {
          title: 'Dia sem atendimento',
          text: texto,
          type: 'warning',
          showCancelButton: true,
          confirmButtonText: 'Marcar mesmo assim',
          cancelButtonText: 'Cancelar',
          closeOnConfirm: true
        },
        function (confirmado) {
          if (!confirmado) return;
          var ed = document.getElementById('EDDIAFECHADO');
          if (ed) ed.value = data;
          if (typeof window.AddChangedControl === 'function') window.AddChangedControl('EDDIAFECHADO');
          var botao = document.getElementById('BTNJANPAC');
          if (botao) botao.click();
        });
  };
}(window, document, window.jQuery));
