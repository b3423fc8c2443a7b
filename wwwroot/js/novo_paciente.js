/*
 * novo_paciente.js: the walk-in patient form inside the agenda page's search
 * dialog (#novopac). The server fills the form and calls
 * mostraNovoPaciente() after "Novo paciente" (BTNNOVOPACAG), and
 * escondeNovoPaciente() once the patient is saved; Enter in a field of the
 * form saves (BTNSALVANOVOPAC). The form closes with the dialog. When a
 * search finds nobody, the result says so and points at "Novo paciente".
 * Loaded after iw.js; uses jQuery and Bootstrap's modal events.
 */
(function (window, document, $) {
  'use strict';

  window.mostraNovoPaciente = function () {
    $('#novopac').removeClass('hidden');
    var ed = document.getElementById('EDNOVONOME');
    if (ed) {
      ed.focus();
      var end = ed.value.length;
      try { ed.setSelectionRange(end, end); } catch (err) { /* not a text box */ }
    }
  };

  window.escondeNovoPaciente = function () {
    $('#novopac').addClass('hidden');
  };

  $(document).on('keydown', '#novopac input', function (e) {
    if (e.keyCode !== 13) return;
    e.preventDefault();
    if (typeof window.AddChangedControl === 'function') window.AddChangedControl(this.id);
    var button = document.getElementById('BTNSALVANOVOPAC');
    if (button) button.click();
  });

  // A search that found nobody offers the form.
  $(document).on('draw.dt', '#tab_pac1', function () {
    var table = $(this);
    var empty = table.find('tbody td.dataTables_empty').length > 0;
    $('#novopac-nenhum').toggleClass('hidden', !empty);
  });

  $(function () {
    $('#pesqpac').on('hidden.bs.modal', function () {
      window.escondeNovoPaciente();
      $('#novopac-nenhum').addClass('hidden');
    });
  });
}(window, document, window.jQuery));
