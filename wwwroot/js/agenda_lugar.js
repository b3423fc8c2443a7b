/*
 * agenda_lugar.js: the agenda's calendar keeps its place (its view, day,
 * week or month, and the date it shows) across F5, Back and Forward, a
 * second tab, a refused submit and a change of doctor.
 *
 * The server's set-up script builds the calendar on its default date and
 * view, exactly as it always has; right after it the server sends
 * AgendaLugar.restaura(view, date) with the place the browser last reported
 * (empty texts when it knows none). This tab's own last place, kept in its
 * session storage, wins over the reported one, except when the server says
 * its place wins (restaura(view, date, true): an appointment was moved to
 * that day and the calendar follows it). From then on every move of
 * the calendar is kept in this tab and reported to the server with the next
 * post (IW.keepState, state "calendario").
 */
(function (window, document, $) {
  'use strict';

  var storageKey = 'agenda-lugar';
  var views = { agendaDay: true, agendaWeek: true, month: true };

  function valid(place) {
    return !!place && views[place.view] === true && /^\d{4}-\d{2}-\d{2}$/.test(place.date) &&
      window.moment(place.date, 'YYYY-MM-DD', true).isValid();
  }

  function stored() {
    try {
      var place = JSON.parse(window.sessionStorage.getItem(storageKey));
      return valid(place) ? place : null;
    } catch (e) {
      return null;
    }
  }

  function keep(calendar) {
    var place = { view: calendar.view.name, date: calendar.getDate().format('YYYY-MM-DD') };
    if (!valid(place)) return;
    try { window.sessionStorage.setItem(storageKey, JSON.stringify(place)); } catch (e) { /* none */ }
    if (window.IW && window.IW.keepState) window.IW.keepState('calendario', place.view + ' ' + place.date);
    $('#calendar').attr('data-lugar', place.view + ' ' + place.date);
  }

  // The calendar to the place it should show, then kept from there on.
  function move(view, date, wins) {
    var el = $('#calendar');
    if (!el.length || !el.data('fullCalendar')) return;
    var calendar = el.fullCalendar('getCalendar');
    var given = valid({ view: view, date: date }) ? { view: view, date: date } : null;
    var place = (wins && given) || stored() || given;
    if (place && (place.view !== calendar.view.name ||
                  place.date !== calendar.getDate().format('YYYY-MM-DD'))) {
      calendar.changeView(place.view, place.date);
    }
    if (!el.data('agenda-lugar')) {
      el.data('agenda-lugar', true);
      calendar.on('viewRender', function () { keep(calendar); });
    }
    keep(calendar);
  }

  window.AgendaLugar = {
    restaura: function (view, date, wins) {
      // The set-up script builds the calendar when the document is ready;
      // this runs after it. The calendar is not ready (agenda_pronta.js)
      // until it is in its place.
      var fim = window.AgendaPronta ? window.AgendaPronta.espera() : function () {};
      $(function () {
        try {
          move(view, date, wins);
        } finally {
          fim();
        }
      });
    }
  };
}(window, document, window.jQuery));
