/*
 * fprincipal.js: the agenda page's own browser code.
 *
 * - cadAgenda(cod, nome): called by the add button of a patient row; puts the
 *   patient's code into EDCODPAC and clicks BTNCADAGENDA, whose server handler
 *   starts the new appointment and opens the booking dialog.
 * - setaMedico(cod): called by an entry of the doctor picker; puts the code
 *   into EDCODMEDAG and clicks BTNABREAG, which opens that doctor's calendar.
 * - Buttons marked data-clica="ID" click the page control ID: the controls
 *   themselves stay hidden, the template's buttons are what the user sees.
 * - Small comforts: the chosen date and time shown in the dialogs, focus on
 *   the search box, and a fee typed with a point read as a decimal comma.
 */
(function (window, document, $) {
  'use strict';

  function byId(id) { return document.getElementById(id); }

  function valueOf(id) {
    var el = byId(id);
    return el ? el.value : '';
  }

  function changed(id) {
    if (typeof window.AddChangedControl === 'function') window.AddChangedControl(id);
  }

  function clickControl(id) {
    var el = byId(id);
    if (el) el.click();
  }

  // The date and time chosen in the calendar, as the dialogs show them.
  function chosenTime() {
    var data = valueOf('DATAAG');
    var hora = valueOf('HORAAG');
    if (!/^\d{2}\/\d{2}\/\d{4}$/.test(data)) return '';
    return data + (/^\d{2}:\d{2}$/.test(hora) ? ' às ' + hora : '');
  }

  window.cadAgenda = function (cod, nome) {
    var ed = byId('EDCODPAC');
    if (ed) ed.value = String(cod);
    changed('EDCODPAC');
    $('#cadagenda-paciente').text(nome == null ? '' : String(nome));
    $('#cadagenda-horario').text(chosenTime());
    clickControl('BTNCADAGENDA');
    return false;
  };

  window.setaMedico = function (cod) {
    var ed = byId('EDCODMEDAG');
    if (ed) ed.value = String(cod);
    changed('EDCODMEDAG');
    $('#jn_pesqmedico').modal('hide');
    clickControl('BTNABREAG');
    return false;
  };

  // "150.50" -> "150,50"; "1.500,00" and "1.500" -> "1500,00" and "1500":
  // the server reads a decimal comma without thousands separators.
  function normaliseFee() {
    var ed = byId('EDVALOR');
    if (!ed) return;
    var text = $.trim(ed.value);
    if (text.indexOf(',') < 0 && /^-?\d+\.\d{1,2}$/.test(text)) text = text.replace('.', ',');
    else text = text.replace(/\./g, '');
    if (text !== ed.value) {
      ed.value = text;
      changed('EDVALOR');
    }
  }

  $(document).on('click', '[data-clica]', function (e) {
    e.preventDefault();
    var id = $(this).attr('data-clica');
    if (id === 'BTNSALVAAGENDA') normaliseFee();
    clickControl(id);
  });

  // The calendar takes the height of its working hours, without an inner
  // scroll bar or empty space below the last hour.
  if ($.fullCalendar && $.fullCalendar.Calendar && $.fullCalendar.Calendar.defaults) {
    $.fullCalendar.Calendar.defaults.height = 'auto';
  }

  $(function () {
    $('#pesqpac').on('show.bs.modal', function () {
      var when = chosenTime();
      $('#pesqpac-horario').text(when ? '\u2014 ' + when : '');
    }).on('shown.bs.modal', function () {
      var ed = byId('EDPESQPAC');
      if (ed) ed.focus();
    });
    // DataTables measures its columns when visible.
    $('a[data-toggle="tab"]').on('shown.bs.tab', function () {
      if ($.fn.dataTable) $($.fn.dataTable.tables(true)).DataTable().columns.adjust();
    });
    $('#cadagenda').on('shown.bs.modal', function () {
      var lk = byId('LKCONVENIO');
      if (lk) lk.focus();
    });
  });
}(window, document, window.jQuery));
