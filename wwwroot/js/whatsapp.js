/*
 * whatsapp.js: the details dialog's "Confirmar por WhatsApp" link
 * (BTNWHATSAPP). When the dialog opens, the link waits disabled and the page
 * asks the server through the hidden BTNLINKWHATSAPP (the appointment is the
 * one in EDCOD); the reply calls clinicaWhatsApp(href, reason): with an
 * address the link opens WhatsApp in a new tab; without one it stays
 * disabled and the reason is shown under it.
 * Texts are set with textContent and attributes, never as HTML.
 */
(function(window, document) {
'use strict';

window.clinicaWhatsApp = function(href, reason) {
  var link = document.getElementById('BTNWHATSAPP');
  var why = document.getElementById('whatsapp-motivo');
  if (!link) return;
  if (href) {
    link.setAttribute('href', href);
    link.classList.remove('disabled');
    link.removeAttribute('aria-disabled');
    link.removeAttribute('tabindex');
    link.title = 'Confirmar por WhatsApp';
  } else {
    link.removeAttribute('href');
    link.classList.add('disabled');
    link.setAttribute('aria-disabled', 'true');
    link.setAttribute('tabindex', '-1');
    link.title = reason || '';
  }
  if (why) why.textContent = href ? '' : (reason || '');
};

document.addEventListener('DOMContentLoaded', function() {
  if (!window.jQuery) return;
  window.jQuery('#jn_mostraagenda').on('show.bs.modal', function(e) {
    if (e.target !== this) return;  // a tooltip or inner widget, not the dialog
    window.clinicaWhatsApp('', 'Procurando o telefone do paciente...');
    var ask = document.getElementById('BTNLINKWHATSAPP');
    if (ask) ask.click();
  });
});
})(window, document);
