/*
 * registry.js: the browser code of the registry pages (patients, patient
 * registration, doctors, day agenda list, settings).
 *
 * - Buttons marked data-clica="ID" click the page control ID: the controls
 *   themselves stay hidden, the template's buttons are what the user sees.
 * - setaPaciente(cod, acao): a patient row's edit button; puts the code into
 *   EDCOD and clicks BTNALT, whose server handler opens the registration page.
 * - mascaraData(campo): the birth date's key handler (the mask is
 *   digitacao.js's).
 * - setaMedico(cod, acao): a doctor row's button; shows that doctor's data.
 * - setaProd(cod, acao): a day list row's buttons. The first ("+") shows the
 *   slot in the dialog #cadagenda while the agenda page opens on that
 *   doctor, day and time, ready to book (BTNMARCARLISTA); the second (trash)
 *   asks, then cancels the appointment (BTNDESMARCALISTA); both put the
 *   slot's code into EDCODLISTA.
 * - Tables marked data-tabela="..." become DataTables in Portuguese; an input
 *   marked data-filtra="tableId" (or the text input inside an element so
 *   marked) filters that table in the browser, ignoring case, accents and
 *   punctuation.
 * - mostraPacientes(rows, aviso): the patients page's list, searched as the
 *   receptionist types (busca_digitando.js clicks BTNPESQDIGITA), and the
 *   notice (plain text, "" for none) saying the list was cut.
 * - The registration page's "Salvar" names the patient not saved when the
 *   session expired before it arrived (IW.notSaved).
 * Texts taken from table cells are put into the page with .text(), never as HTML.
 */
(function (window, document, $) {
  'use strict';

  function byId(id) { return document.getElementById(id); }

  function changed(id) {
    if (typeof window.AddChangedControl === 'function') window.AddChangedControl(id);
  }

  function clickControl(id) {
    var el = byId(id);
    if (el) el.click();
  }

  // The row of the button that called a row function (the click being handled).
  function rowOfEvent() {
    var e = window.event;
    var target = e && (e.currentTarget && e.currentTarget.nodeType === 1 ? e.currentTarget : e.target);
    return target ? $(target).closest('tr') : $();
  }

  function cellTexts(row) {
    return row.children('td').map(function () { return $.trim($(this).text()); }).get();
  }

  function rowByCode(tableId, cod) {
    var found = $();
    $('#' + tableId + ' tbody tr').each(function () {
      var first = $(this).children('td').first();
      if ($.trim(first.text()) === String(cod)) { found = $(this); return false; }
      return true;
    });
    return found;
  }

  // ----------------------------------------------------------- patient list

  window.setaPaciente = function (cod, acao) {
    var ed = byId('EDCOD');
    if (!ed) return false;
    ed.value = String(cod);
    changed('EDCOD');
    clickControl('BTNALT');
    return false;
  };

  // ------------------------------------------------------ registration page

  // The birth date's key handler: the date mask itself is digitacao.js's,
  // on every date field.
  window.mascaraData = function () {
    return true;
  };

  // ------------------------------------------------------------ doctor list

  window.setaMedico = function (cod, acao) {
    var row = rowOfEvent();
    if (!row.length) row = rowByCode('tabela-medicos', cod);
    var c = cellTexts(row);
    $('#medico-codigo').text(c[0] || String(cod));
    $('#medico-nome').text(c[1] || '');
    $('#medico-fone').text(c[2] || 'Não informado');
    $('#medico-valor').text(c[3] ? 'R$ ' + c[3] : 'Não informado');
    $('#jn_medico').modal('show');
    return false;
  };

  // ------------------------------------------------------- day agenda list

  window.setaProd = function (cod, acao) {
    var e = window.event;
    var button = e && e.currentTarget && e.currentTarget.nodeType === 1 ? e.currentTarget : null;
    var row = rowOfEvent();
    if (!row.length) row = rowByCode('tabela-agenda', cod);
    var c = cellTexts(row);
    var livre = !c[1];
    $('#slot-codigo').text(String(cod));
    $('#slot-hora').text(c[0] || '');
    $('#slot-paciente').text(livre ? 'Horário livre' : c[1]);
    $('#slot-fone').text(c[2] || '');
    $('#slot-tipo').text(c[3] || '');
    $('#slot-convenio').text(c[4] || '');
    var opensDialog = button && button.getAttribute('data-toggle') === 'modal';
    var escolhe = function (botao) {
      var ed = byId('EDCODLISTA');
      if (!ed) return;
      ed.value = String(cod);
      changed('EDCODLISTA');
      clickControl(botao);
    };
    if (opensDialog) {
      // "+": the agenda on this doctor, day and time, ready to book.
      $('#slot-aviso').text('Abrindo a agenda às ' + (c[0] || '') + ' para marcar\u2026');
      escolhe('BTNMARCARLISTA');
      return false;
    }
    if (typeof window.swal !== 'function') return false;
    if (livre) {
      window.swal({title: 'Desmarcar consulta', text: 'Este horário não tem consulta para desmarcar.',
                   type: 'info', confirmButtonText: 'Entendi'});
      return false;
    }
    if (c[5] === 'Desmarcada') {
      window.swal({title: 'Desmarcar consulta', text: 'A consulta das ' + (c[0] || '') + ' (' + c[1] +
                   ') já está desmarcada.', type: 'info', confirmButtonText: 'Entendi'});
      return false;
    }
    window.swal(
        {
          title: 'Desmarcar a consulta?',
          text: c[1] + ' \u2014 ' + (c[0] || '') +
              '. O horário fica livre e a consulta continua no histórico.',
          type: 'warning',
          showCancelButton: true,
          confirmButtonText: 'Desmarcar',
          cancelButtonText: 'Voltar',
          closeOnConfirm: true
        },
        function (confirmado) {
          if (confirmado) escolhe('BTNDESMARCALISTA');
        });
    return false;
  };

  // ----------------------------------------------------------------- tables

  // The key a filter compares: upper case, without accents and punctuation,
  // so "joao" finds "JOÃO" and "davila" "D'AVILA" (as the server's search).
  function searchKey(text) {
    return String(text == null ? '' : text)
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .replace(/['\u2019\u00b4`".,\-()\/]/g, '')
      .toUpperCase();
  }

  // Cells are filtered by their key (DataTables' own texts come from the
  // pinned package's Portuguese file, loaded before this one as the default).
  function setUpSearchKeys() {
    var ext = $.fn.dataTable.ext.type.search;
    ext.string = function (data) { return searchKey(data); };
    ext.html = function (data) {
      return searchKey(typeof data === 'string' ? data.replace(/<[^>]*>/g, ' ') : data);
    };
  }

  function makeTable(table) {
    var paged = table.attr('data-tabela') === 'paginada';
    table.DataTable({
      paging: paged,
      pageLength: 25,
      info: paged,
      order: [],
      autoWidth: false,
      dom: paged ? "<'row'<'col-sm-12'tr>><'row'<'col-sm-5'i><'col-sm-7'p>>" : 't',
      columnDefs: [{ targets: -1, orderable: false, searchable: false }]
    });
  }

  // The patients page's search as you type: the server sends the rows of
  // the list (escaped by it), which replace the table's.
  window.mostraPacientes = function (rows, aviso) {
    var table = $('#tabela-pacientes');
    if (!table.length) return;
    var dt = $.fn.DataTable && $.fn.DataTable.isDataTable(table);
    if (dt) table.DataTable().destroy();
    table.children('tbody').html(rows);
    if (dt) makeTable(table);
    $('#busca-cortada').text(aviso || '');
  };

  function setUpTables() {
    if (!$.fn.DataTable) return;
    setUpSearchKeys();
    $('table[data-tabela]').each(function () { makeTable($(this)); });
    $('[data-filtra]').each(function () {
      var box = $(this);
      var input = box.is('input') ? box : box.find('input[type=text]').first();
      var table = $('#' + box.attr('data-filtra'));
      var apply = function () {
        if (table.length && $.fn.DataTable && $.fn.DataTable.isDataTable(table)) {
          table.DataTable().search(searchKey(input.val())).draw();
        }
      };
      input.on('input keyup', apply);
      // Enter on such an input clicks BTNPESQ: the template's filter button.
      $('#BTNPESQ').on('click', function (e) { e.preventDefault(); apply(); });
    });
  }

  $(document).on('click', '[data-clica]', function (e) {
    e.preventDefault();
    clickControl($(this).attr('data-clica'));
  });

  // The registration page's "Salvar" when the session expired before it
  // reached the server: the message names the patient whose record was
  // not saved (iw.js keeps it for the expired-session page).
  if (window.IW && window.IW.notSaved) {
    window.IW.notSaved(function (control) {
      var nome = byId('EDNOME');
      if (control !== 'BTNSALVAR' || !nome) return '';
      var quem = $.trim(nome.value);
      return 'O cadastro ' + (quem ? 'de ' + quem : 'do paciente') + ' não foi salvo.';
    });
  }

  $(function () {
    setUpTables();
    if (window.buscaAoDigitar && byId('EDPESQUISA') && byId('BTNPESQDIGITA')) {
      window.buscaAoDigitar('EDPESQUISA', 'BTNPESQDIGITA');
    }
    var first = $('[data-foco]').first();
    if (first.length) first.trigger('focus');
  });
})(window, document, window.jQuery);
