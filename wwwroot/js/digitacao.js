/*
 * digitacao.js: dates and money typed as people type them, on every page.
 *
 * - Dates: a date field (placeholder "dd/mm/aaaa", data-mascara="data", or
 *   one of the date fields named below) keeps only digits and puts the
 *   slashes in by itself as they are typed: "15031980" shows as
 *   "15/03/1980". Digitacao.data(texto) is that form;
 *   Digitacao.dataExiste("31/02/1980") tells whether such a day exists.
 * - Money: Digitacao.valor(texto) reads a fee as people write it ("150",
 *   "150,5", "150.50", "R$ 150,00", "1.250,00") and gives it in the form
 *   the server stores ("1250,00"), or null when it is not an amount;
 *   Digitacao.mostraValor(texto) gives the same amount as the clinic shows
 *   it ("1.250,00"), or the text as it was when it is not an amount.
 * - Digitacao.recusa(campo, texto): the page's own alert refusing what was
 *   typed, naming the field; the typed text stays where it is.
 * Loaded after jQuery and SweetAlert, before the pages' own scripts.
 */
(function (window, document, $) {
  'use strict';

  function data(texto) {
    var d = String(texto == null ? '' : texto).replace(/\D/g, '').substring(0, 8);
    if (d.length > 4) return d.substring(0, 2) + '/' + d.substring(2, 4) + '/' + d.substring(4);
    if (d.length > 2) return d.substring(0, 2) + '/' + d.substring(2);
    return d;
  }

  function dataExiste(texto) {
    var m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(String(texto));
    if (!m) return false;
    var dia = Number(m[1]);
    var mes = Number(m[2]);
    var ano = Number(m[3]);
    if (ano < 1 || mes < 1 || mes > 12 || dia < 1) return false;
    var dias = [31, (ano % 4 === 0 && ano % 100 !== 0) || ano % 400 === 0 ? 29 : 28, 31, 30, 31, 30,
                31, 31, 30, 31, 30, 31];
    return dia <= dias[mes - 1];
  }

  // Cents of a fee as people write it, or null.
  function centavos(texto) {
    var t = String(texto == null ? '' : texto).replace(/R\$/i, '').replace(/\s+/g, '');
    if (t === '') return null;
    var inteiro;
    var fracao = '';
    var m;
    if ((m = /^(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d{0,2}))?$/.exec(t))) {
      // 1.250,00 / 1250,5 / 150: points group thousands, a comma decimals.
      inteiro = m[1].replace(/\./g, '');
      fracao = m[2] || '';
    } else if ((m = /^(\d+)\.(\d{1,2})$/.exec(t))) {
      // 150.50: a point with one or two digits after it is a decimal point.
      inteiro = m[1];
      fracao = m[2];
    } else {
      return null;
    }
    if (inteiro.length > 13) return null;
    while (fracao.length < 2) fracao += '0';
    return Number(inteiro) * 100 + Number(fracao);
  }

  function comMilhares(inteiro) {
    return String(inteiro).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  }

  function valor(texto) {
    var c = centavos(texto);
    if (c === null) return null;
    var centimos = String(c % 100);
    return String(Math.floor(c / 100)) + ',' + (centimos.length < 2 ? '0' : '') + centimos;
  }

  function mostraValor(texto) {
    var c = centavos(texto);
    if (c === null) return String(texto == null ? '' : texto);
    var centimos = String(c % 100);
    return comMilhares(Math.floor(c / 100)) + ',' + (centimos.length < 2 ? '0' : '') + centimos;
  }

  function recusa(campo, texto) {
    if (typeof window.swal === 'function') {
      window.swal({title: campo, text: texto, type: 'error', confirmButtonText: 'Corrigir'});
    }
  }

  window.Digitacao = {data: data, dataExiste: dataExiste, valor: valor, mostraValor: mostraValor,
                      recusa: recusa};

  // The date fields of the pages: the walk-in's and the registration's
  // birth date, the new date of "Remarcar" and the day list's day.
  var camposData = 'input[placeholder="dd/mm/aaaa"], input[data-mascara="data"], #EDNOVONASC, ' +
                   '#EDDATANASC, #remarcar-data, #EDDATALISTA';

  $(document).on('input', camposData, function () {
    var formatado = data(this.value);
    if (formatado === this.value) return;
    this.value = formatado;
    try { this.setSelectionRange(formatado.length, formatado.length); } catch (e) { /* none */ }
    if (this.id && typeof window.AddChangedControl === 'function') window.AddChangedControl(this.id);
  });
}(window, document, window.jQuery));
