/*
 * busca_digitando.js: search as the receptionist types, for any search box
 * whose search is a page control the script can click.
 *
 *   var busca = window.buscaAoDigitar('EDPESQPAC', 'BTNPESQPAC');
 *   busca.agendar();   // after a change of the box's text (done on 'input')
 *   busca.feita();     // a search just went (Enter, the search button)
 *   busca.esquecer();  // the next text is searched even if it is the last one
 *
 * From the third character on, the button is clicked 250 ms after the last
 * key, with the box marked changed so its text travels with the event; the
 * same text is not searched twice in a row. The page's events go to the
 * server one after the other, so the last answer shown is the one for the
 * last text sent. Enter (keydown 13) in the box counts as a search of its
 * own handler: nothing stays pending.
 * Used by patient_search.js (agenda page) and registry.js (patients page);
 * loaded after iw.js, uses jQuery.
 */
(function (window, document, $) {
  'use strict';

  var kMinChars = 3;
  var kDelayMs = 250;

  window.buscaAoDigitar = function (boxId, buttonId) {
    var timer = null;
    var lastSearched = null;

    function box() { return document.getElementById(boxId); }

    function searchNow() {
      timer = null;
      var ed = box();
      if (!ed) return;
      var text = ed.value;
      if (text.length < kMinChars || text === lastSearched) return;
      lastSearched = text;
      if (typeof window.AddChangedControl === 'function') window.AddChangedControl(boxId);
      var button = document.getElementById(buttonId);
      if (button) button.click();
    }

    var busca = {
      agendar: function () {
        if (timer !== null) window.clearTimeout(timer);
        timer = window.setTimeout(searchNow, kDelayMs);
      },
      feita: function () {
        if (timer !== null) window.clearTimeout(timer);
        timer = null;
        var ed = box();
        lastSearched = ed ? ed.value : null;
      },
      esquecer: function () { lastSearched = null; }
    };

    $(document).on('input', '#' + boxId, busca.agendar);
    $(document).on('keydown', '#' + boxId, function (e) {
      if (e.keyCode === 13) busca.feita();  // the box's own handler searches now
    });
    return busca;
  };
}(window, document, window.jQuery));
