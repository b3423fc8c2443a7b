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
 * - confirmaEncaixe(texto, marca, botao): the server's question when the time
 *   chosen or saved is taken ("10:00 já tem ... Marcar um encaixe mesmo
 *   assim?"); confirmed, it puts marca into EDENCAIXE and clicks botao again,
 *   so the server stores the overbooking on purpose.
 * - The states of the calendar's events (JSON in LBESTADOS, read once the
 *   calendar is built, and again by marcaEstados() after a live refresh) and
 *   marcaEstado(id, state) after a change: each event gets the class
 *   estado-<state>; a cancelled one leaves the calendar, so its time is free
 *   again. These redraws count for the calendar's ready state
 *   (agenda_pronta.js).
 * - The state buttons of the details dialog (data-estado) put the state into
 *   EDESTADO and click BTNMUDAESTADO; those that do not apply to the
 *   appointment's state are disabled; "Desmarcar" and a move back ("Desfazer
 *   a finalização?") ask first.
 * - Rescheduling: dragging an event or "Remarcar" (BTNREMARCAR, a new date
 *   and time typed) asks naming the old and the new time, then submits
 *   BTNMOVEAG with EDCOD, EDREMDATA and EDREMHORA.
 * - In the month view a click on a day opens that day in the day view: a day
 *   there has no time, so it is never chosen for a booking.
 * - The fee is read as people write it (digitacao.js) and refused in the
 *   page's own alert when it is not an amount.
 * - Small comforts: the chosen date and time shown in the dialogs, focus on
 *   the search box.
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

  window.confirmaEncaixe = function(texto, marca, botao) {
    window.swal(
        {
          title: 'Horário ocupado',
          text: texto,
          type: 'warning',
          showCancelButton: true,
          confirmButtonText: 'Marcar encaixe',
          cancelButtonText: 'Cancelar',
          closeOnConfirm: true
        },
        function(confirmado) {
          if (!confirmado) return;
          var ed = byId('EDENCAIXE');
          if (ed) ed.value = marca;
          changed('EDENCAIXE');
          if (botao === 'BTNSALVAAGENDA' && !normaliseFee()) return;
          clickControl(botao);
        });
  };

  var estados = ['marcada', 'chegou', 'atendimento', 'finalizada', 'faltou', 'desmarcada'];

  function aplicaEstado(id, estado) {
    var $cal = $('#calendar');
    if (!$cal.fullCalendar) return;
    if (estado === 'desmarcada') {
      $cal.fullCalendar('removeEvents', id);
      return;
    }
    var eventos = $cal.fullCalendar('clientEvents', id);
    for (var i = 0; i < eventos.length; i++) {
      eventos[i].className = ['estado-' + estado];
      $cal.fullCalendar('updateEvent', eventos[i]);
    }
  }

  function marcaEstados() {
    var mapa;
    try {
      mapa = JSON.parse($('#LBESTADOS').text() || '{}');
    } catch (err) {
      return;
    }
    for (var id in mapa) {
      if (Object.prototype.hasOwnProperty.call(mapa, id)) aplicaEstado(Number(id), mapa[id]);
    }
  }
  // The live calendar colours the events it receives again (agenda_ao_vivo.js).
  window.marcaEstados = marcaEstados;
  // Once the calendar script has built the calendar: appointments can be
  // dragged to another time, then coloured. The calendar is ready
  // (agenda_pronta.js) only after both.
  window.AgendaPronta.quandoCriado(function($cal) {
    if ($cal && $cal.fullCalendar) $cal.fullCalendar('option', 'editable', true);
    marcaEstados();
  });

  // Rescheduling: asks naming the old and the new date and time, then puts
  // the appointment and the new time into EDCOD, EDREMDATA and EDREMHORA and
  // submits BTNMOVEAG. Not confirmed, desfaz() puts a dragged event back.
  function remarca(id, nome, antes, data, hora, desfaz) {
    window.swal(
        {
          title: 'Remarcar a consulta?',
          text: nome + ': de ' + antes + ' para ' + data + ' às ' + hora + '.',
          type: 'warning',
          showCancelButton: true,
          confirmButtonText: 'Remarcar',
          cancelButtonText: 'Voltar',
          closeOnConfirm: true
        },
        function(confirmado) {
          if (!confirmado) {
            if (desfaz) desfaz();
            return;
          }
          var campos = {EDCOD: String(id), EDREMDATA: data, EDREMHORA: hora};
          for (var nomeCampo in campos) {
            if (!Object.prototype.hasOwnProperty.call(campos, nomeCampo)) continue;
            var ed = byId(nomeCampo);
            if (ed) ed.value = campos[nomeCampo];
            changed(nomeCampo);
          }
          clickControl('BTNMOVEAG');
        });
  }

  if ($.fullCalendar && $.fullCalendar.Calendar && $.fullCalendar.Calendar.defaults) {
    $.fullCalendar.Calendar.defaults.eventDrop = function(event, delta, desfaz) {
      var antes = event.start.clone().subtract(delta);
      remarca(event.id, event.title, antes.format('DD/MM/YYYY') + ' às ' + antes.format('HH:mm'),
              event.start.format('DD/MM/YYYY'), event.start.format('HH:mm'), desfaz);
    };
  }

  // Only a time can be chosen for a booking; a day of the month view opens
  // in the day view instead.
  if ($.fullCalendar && $.fullCalendar.Calendar && $.fullCalendar.Calendar.defaults) {
    $.fullCalendar.Calendar.defaults.selectAllow = function(escolha) {
      return escolha.start.hasTime();
    };
    $.fullCalendar.Calendar.defaults.dayClick = function(dia) {
      if (!dia.hasTime()) $('#calendar').fullCalendar('changeView', 'agendaDay', dia);
    };
  }

  // "Remarcar" in the details dialog, for the keyboard: the new date and
  // time typed, then the same confirmation.
  $(document).on('click', '#BTNREMARCAR', function(e) {
    e.preventDefault();
    var $form = $('#remarcar-form');
    var abrir = $form.prop('hidden');
    $form.prop('hidden', !abrir);
    $(this).attr('aria-expanded', abrir ? 'true' : 'false');
    if (abrir) {
      $('#remarcar-data').val($('#AGDATA').text());
      $('#remarcar-hora').val($('#AGHORA').text());
      $('#remarcar-data').focus();
    }
  });
  $(document).on('click', '#remarcar-confirmar', function(e) {
    e.preventDefault();
    var data = $.trim($('#remarcar-data').val());
    var hora = $.trim($('#remarcar-hora').val());
    if (!/^\d{2}\/\d{2}\/\d{4}$/.test(data) || !/^\d{2}:\d{2}$/.test(hora)) {
      window.swal('', 'Digite a nova data como dd/mm/aaaa e a hora como hh:mm.', 'error');
      return;
    }
    if (!window.Digitacao.dataExiste(data)) {
      window.Digitacao.recusa('Nova data', 'O dia ' + data + ' não existe: confira o dia e o mês da nova data.');
      return;
    }
    remarca(valueOf('EDCOD'), $('#AGNOME').text(), $('#AGDATA').text() + ' às ' + $('#AGHORA').text(),
            data, hora, null);
  });
  $(document).on('hidden.bs.modal', '#jn_mostraagenda', function() {
    $('#remarcar-form').prop('hidden', true);
    $('#BTNREMARCAR').attr('aria-expanded', 'false');
  });

  window.marcaEstado = function(id, estado) {
    if (estados.indexOf(estado) < 0) return;
    window.AgendaPronta.redesenha(function() { aplicaEstado(id, estado); });
    $('#jn_mostraagenda').modal('hide');
  };

  // The state buttons that apply to the appointment shown (its state is
  // AGESTADO's class estado-<state>): its own state's button, "Faltou" once
  // the patient came, "Desmarcar" once the consultation began and every
  // button of a cancelled appointment are disabled. A move back along
  // marcada, chegou, atendimento, finalizada (or out of "Faltou") asks
  // first; the server stores it only so confirmed ("desfazer:<state>").
  var ordem = {marcada: 0, chegou: 1, atendimento: 2, finalizada: 3};
  var desfazer = {
    finalizada: 'Desfazer a finalização?',
    atendimento: 'Desfazer o início do atendimento?',
    faltou: 'Desfazer a falta?'
  };

  function estadoMostrado() {
    var m = /(?:^|\s)estado-(\w+)/.exec($('#AGESTADO').attr('class') || '');
    return m && estados.indexOf(m[1]) >= 0 ? m[1] : 'marcada';
  }

  function seAplica(atual, alvo) {
    if (alvo === atual || atual === 'desmarcada') return false;
    if (alvo === 'faltou') return atual === 'marcada';
    if (alvo === 'desmarcada') return atual === 'marcada' || atual === 'chegou' || atual === 'faltou';
    if (atual === 'faltou') return alvo === 'chegou';
    return true;
  }

  function voltaAtras(atual, alvo) {
    if (atual === 'faltou') return true;
    return ordem[alvo] !== undefined && ordem[atual] !== undefined && ordem[alvo] < ordem[atual];
  }

  function marcaBotoesDeEstado() {
    var atual = estadoMostrado();
    $('#jn_mostraagenda [data-estado]').each(function() {
      var aplica = seAplica(atual, $(this).attr('data-estado'));
      $(this).prop('disabled', !aplica).attr('aria-disabled', aplica ? null : 'true');
    });
  }
  $(document).on('show.bs.modal', '#jn_mostraagenda', marcaBotoesDeEstado);

  function mudaEstado(estado, confirmado) {
    var ed = byId('EDESTADO');
    if (ed) ed.value = confirmado ? 'desfazer:' + estado : estado;
    changed('EDESTADO');
    changed('EDCOD');
    clickControl('BTNMUDAESTADO');
  }

  $(document).on('click', '[data-estado]', function(e) {
    e.preventDefault();
    var estado = $(this).attr('data-estado');
    var atual = estadoMostrado();
    if (!seAplica(atual, estado)) return;
    var quem = $('#AGNOME').text();
    var quando = $('#AGDATA').text() + ' às ' + $('#AGHORA').text();
    if (voltaAtras(atual, estado)) {
      window.swal(
          {
            title: desfazer[atual],
            text: quem + ' \u2014 ' + quando + ': a consulta volta para "' + $(this).text().trim() +
                '" e a mudança fica registrada.',
            type: 'warning',
            showCancelButton: true,
            confirmButtonText: 'Desfazer',
            cancelButtonText: 'Voltar',
            closeOnConfirm: true
          },
          function(confirmado) {
            if (confirmado) mudaEstado(estado, true);
          });
      return;
    }
    if (estado !== 'desmarcada') {
      mudaEstado(estado, false);
      return;
    }
    window.swal(
        {
          title: 'Desmarcar a consulta?',
          text: quem + ' \u2014 ' + quando +
              '. O horário fica livre e a consulta continua no histórico.',
          type: 'warning',
          showCancelButton: true,
          confirmButtonText: 'Desmarcar',
          cancelButtonText: 'Voltar',
          closeOnConfirm: true
        },
        function(confirmado) {
          if (confirmado) mudaEstado('desmarcada', false);
        });
  });

  // The fee as people write it ("150", "150,5", "R$ 150,00", "1.250,00")
  // goes to the server as "1250,00"; anything else is refused here, in the
  // page's own alert, and nothing is sent. True when the save may go on.
  function normaliseFee() {
    var ed = byId('EDVALOR');
    if (!ed) return true;
    var text = $.trim(ed.value);
    if (text === '') return true;
    var valor = window.Digitacao.valor(text);
    if (valor === null) {
      window.Digitacao.recusa('Valor (R$)', 'O valor "' + text + '" não é um valor em reais. ' +
                              'Digite o valor como 150 ou 150,50, por exemplo.');
      return false;
    }
    if (valor !== ed.value) {
      ed.value = valor;
      changed('EDVALOR');
    }
    return true;
  }

  // A fee typed shows as the clinic writes it (180,50) once the field is left.
  $(document).on('blur', '#EDVALOR', function () {
    var shown = window.Digitacao.mostraValor($.trim(this.value));
    if (shown !== this.value) this.value = shown;
  });

  $(document).on('click', '[data-clica]', function (e) {
    e.preventDefault();
    var id = $(this).attr('data-clica');
    if (id === 'BTNSALVAAGENDA' && !normaliseFee()) return;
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
