/*
 * patient_search.js: the agenda page's patient search as the receptionist
 * types, and the letters typed before the search dialog is on screen.
 *
 * - Search as you type (busca_digitando.js): from the third character on,
 *   the search button (BTNPESQPAC) is clicked 250 ms after the last key;
 *   Enter still searches at once (the box's own handler) and cancels the
 *   pending one.
 * - Typed-ahead letters: after a click in the calendar the dialog opens when
 *   the server answers; keys typed meanwhile (with no other field focused)
 *   are kept and put into the search box as the dialog opens, which gets the
 *   focus at once.
 * - Each opening starts a new search: the box opens empty (then holds only
 *   the letters typed ahead), so a letter typed into it never joins the
 *   last booking's search text.
 * Loaded after iw.js, fprincipal.js and busca_digitando.js; uses jQuery and
 * Bootstrap's modal events only.
 */
(function (window, document, $) {
  'use strict';

  var kTypeAheadMs = 5000;  // keys typed this long after a click in the calendar are kept

  function box() { return document.getElementById('EDPESQPAC'); }

  function changed(id) {
    if (typeof window.AddChangedControl === 'function') window.AddChangedControl(id);
  }

  // ---- search as you type (busca_digitando.js)
  var busca = window.buscaAoDigitar('EDPESQPAC', 'BTNPESQPAC');
  function scheduleSearch() { busca.agendar(); }
  // The dialog's search button searches now: nothing left pending.
  $(document).on('click', '#pesquisar, [data-clica="BTNPESQPAC"]', busca.feita);

  // ---- letters typed before the dialog shows
  var clickedAt = 0;
  var typed = null;    // null: nothing kept

  function editable(el) {
    if (!el) return false;
    var tag = el.tagName;
    return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || el.isContentEditable;
  }

  function dialogOpen() { return $('#pesqpac').hasClass('in') || $('#pesqpac').is(':visible'); }

  document.addEventListener('mousedown', function (e) {
    if ($(e.target).closest('#calendar, .fc').length) {
      clickedAt = Date.now();
      typed = null;
    }
  }, true);

  document.addEventListener('keydown', function (e) {
    var ed = box();
    if (!ed || document.activeElement === ed || editable(document.activeElement)) return;
    var waiting = Date.now() - clickedAt < kTypeAheadMs;
    if (!waiting && !dialogOpen()) return;
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === 'Backspace') {
      if (typed) typed = typed.slice(0, -1);
    } else if (e.key && e.key.length === 1) {
      typed = (typed || '') + e.key;
    } else {
      return;
    }
    e.preventDefault();
    if (dialogOpen()) putTyped();
  }, true);

  // The letters kept are added to the box's text (empty as the dialog
  // opens).
  function putTyped() {
    var ed = box();
    if (!ed) return;
    if (typed !== null) {
      ed.value += typed;
      typed = null;
      changed('EDPESQPAC');
      scheduleSearch();
    }
    ed.focus();
    var end = ed.value.length;
    try { ed.setSelectionRange(end, end); } catch (err) { /* not a text box */ }
  }

  $(function () {
    $('#pesqpac').on('show.bs.modal', function () {
      busca.esquecer();
      var ed = box();
      if (ed && ed.value !== '') {
        ed.value = '';
        changed('EDPESQPAC');
      }
      // The box can take the focus as soon as the dialog is displayed,
      // before its fade-in ends.
      window.setTimeout(putTyped, 0);
    }).on('shown.bs.modal', function () {
      putTyped();
      clickedAt = 0;
    });
  });
}(window, document, window.jQuery));
