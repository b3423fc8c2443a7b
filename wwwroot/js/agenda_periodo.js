/*
 * agenda_periodo.js: settings the agenda page applies to its calendar after
 * the calendar script's own lines, whenever the script creates it (page load,
 * doctor switch):
 * - LBPERIODO beside the doctor's name shows the period being viewed
 *   ("14 de dezembro de 2026", "14 – 20 de dezembro de 2026",
 *   "dezembro de 2026");
 * - the month view's column headers show the weekday names, not dates;
 * - on a touch screen a tap on a free time selects it (no long press).
 * The calendar plugin is wrapped so that a creation call gets these options
 * added after its own; any other call passes through unchanged.
 */
(function(window, document, $) {
'use strict';
if (!$ || !$.fn || !$.fn.fullCalendar) return;

var MONTHS = [
  'janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho', 'julho', 'agosto', 'setembro',
  'outubro', 'novembro', 'dezembro'
];
var WEEKDAYS = ['Domingo', 'Segunda', 'Terça', 'Quarta', 'Quinta', 'Sexta', 'Sábado'];
var HEADER_CLASSES = ['fc-sun', 'fc-mon', 'fc-tue', 'fc-wed', 'fc-thu', 'fc-fri', 'fc-sat'];

function dayMonthYear(m) { return m.date() + ' de ' + MONTHS[m.month()] + ' de ' + m.year(); }

// The period of a view: its first day to its last (the end is exclusive).
function periodText(view) {
  var start = view.intervalStart.clone().stripTime();
  var last = view.intervalEnd.clone().stripTime().subtract(1, 'days');
  if (view.name === 'month') return MONTHS[start.month()] + ' de ' + start.year();
  if (!last.isAfter(start)) return dayMonthYear(start);
  if (start.year() !== last.year()) return dayMonthYear(start) + ' – ' + dayMonthYear(last);
  if (start.month() !== last.month()) {
    return start.date() + ' de ' + MONTHS[start.month()] + ' – ' + dayMonthYear(last);
  }
  return start.date() + ' – ' + dayMonthYear(last);
}

function afterRender(view, element) {
  var label = document.getElementById('LBPERIODO');
  if (label) label.textContent = periodText(view);
  if (view.name !== 'month') return;
  $(element).find('th.fc-day-header').each(function() {
    for (var d = 0; d < 7; d++) {
      if ($(this).hasClass(HEADER_CLASSES[d])) {
        $(this).text(WEEKDAYS[d]);
        return;
      }
    }
  });
}

var original = $.fn.fullCalendar;
$.fn.fullCalendar = function(options) {
  if (options && typeof options === 'object' && !$.isArray(options)) {
    var theirs = options.viewRender;
    options = $.extend({}, options, {
      selectLongPressDelay: 0,
      viewRender: function(view, element) {
        if (theirs) theirs.apply(this, arguments);
        afterRender(view, element);
      },
    });
    return original.apply(this, [options].concat([].slice.call(arguments, 1)));
  }
  return original.apply(this, arguments);
};
window.clinicaPeriodo = periodText;
})(window, document, window.jQuery);
