/*
 * conf_dias.js: the settings page's day boxes. The working days travel in
 * the hidden input EDDIAS as seven '0'/'1' from Sunday to Saturday; the
 * boxes show it when the page opens and write it back at every change (the
 * server refuses a week without a working day).
 */
(function (window, document) {
  'use strict';

  function boxes() {
    return Array.prototype.slice.call(document.querySelectorAll('input.dia-atendimento'));
  }

  function show() {
    var ed = document.getElementById('EDDIAS');
    var dias = ed && /^[01]{7}$/.test(ed.value) ? ed.value : '0111111';
    boxes().forEach(function (box) {
      box.checked = dias.charAt(Number(box.getAttribute('data-dia'))) === '1';
    });
  }

  function keep() {
    var ed = document.getElementById('EDDIAS');
    if (!ed) return;
    var dias = ['0', '0', '0', '0', '0', '0', '0'];
    boxes().forEach(function (box) {
      if (box.checked) dias[Number(box.getAttribute('data-dia'))] = '1';
    });
    ed.value = dias.join('');
    if (typeof window.AddChangedControl === 'function') window.AddChangedControl('EDDIAS');
  }

  document.addEventListener('change', function (e) {
    if (e.target && e.target.classList && e.target.classList.contains('dia-atendimento')) keep();
  });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
  else show();
}(window, document));
