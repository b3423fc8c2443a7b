/*
 * paciente_igual.js: the warning shown before saving a patient whose name
 * (case, accents and punctuation aside) and birth date are those of a patient
 * already registered. Used by the agenda page's walk-in form and by the
 * patient registration page; the server builds the call.
 *
 * avisoPacienteIgual(html, confirma, salvar, abrir):
 *   html     the warning text (the server escaped the patient's name in it);
 *   confirma the input that receives "1" when the receptionist saves anyway;
 *   salvar   the control clicked then, which saves again;
 *   abrir    function run by "Abrir o cadastro existente".
 * "Voltar" (or Esc) closes the warning and changes nothing.
 * Uses jQuery and SweetAlert 1.
 */
(function (window, document, $) {
  'use strict';

  window.avisoPacienteIgual = function (html, confirma, salvar, abrir) {
    var texto = html + '<br><br><a href="#" id="abrir-paciente-igual" class="btn btn-info btn-sm">' +
      '<i class="fa fa-folder-open-o"></i> Abrir o cadastro existente</a>';
    window.swal({
      title: 'Paciente já cadastrado?',
      text: texto,
      html: true,
      type: 'warning',
      showCancelButton: true,
      confirmButtonText: 'Salvar mesmo assim',
      cancelButtonText: 'Voltar',
      closeOnConfirm: true
    }, function (salvarMesmoAssim) {
      if (!salvarMesmoAssim) return;
      var ed = document.getElementById(confirma);
      if (ed) ed.value = '1';
      if (typeof window.AddChangedControl === 'function') window.AddChangedControl(confirma);
      // SweetAlert closes its dialog after this callback; the click waits for it.
      window.setTimeout(function () {
        var button = document.getElementById(salvar);
        if (button) button.click();
      }, 0);
    });
    $(document).off('click.pacienteIgual').on('click.pacienteIgual', '#abrir-paciente-igual', function (e) {
      e.preventDefault();
      $(document).off('click.pacienteIgual');
      window.swal.close();
      abrir();
    });
  };
}(window, document, window.jQuery));
