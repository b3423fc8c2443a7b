// The front desk's day sheet (and what else keeps the desks in step) in a
// real browser against the real server and a Firebird database made for this
// file: the day list's BTNFOLHADIA makes the day's PDF for one doctor or all
// (the list's own chooser), shows it in the "Imprimir" window, serves it only
// to its own session, and refuses a day that is not a date with a message in
// the page; "Confirmar por WhatsApp" in the details dialog and on each row of
// the day list; the day list's rows with state, arrival and note, its "+"
// (the agenda ready to book that time) and its trash icon (cancel, row kept);
// the day list opening on the agenda's doctor and day, mobiles beside phones.
'use strict';

const {test, before, after, beforeEach, afterEach} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {createDatabase, query, startServer, launchBrowser, tempDir} = require('./support/clinic');
const {waitIdle, waitCalendarReady} = require('./support/agenda_page');

const two = (n) => String(n).padStart(2, '0');
const now = new Date();
const todayBr = `${two(now.getDate())}/${two(now.getMonth() + 1)}/${now.getFullYear()}`;
const todayIso = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
const tomorrowBr = `${two(next.getDate())}/${two(next.getMonth() + 1)}/${next.getFullYear()}`;
const tomorrowIso = `${next.getFullYear()}-${two(next.getMonth() + 1)}-${two(next.getDate())}`;

const fixture = [
  'INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, \'CLÍNICA DOS OLHOS\')',
  'INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, \'00:00\', \'23:59\')',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, \'DR. ANTÔNIO LIMA\', 30, 150.00)',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (2, \'DRA. BEATRIZ D\'\'AVILA\', 20, 150.50)',
  'INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, \'UNIMED\')',
  'INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, \'CONSULTA\')',
  'INSERT INTO PACIENTES (CODPACIENTE, CODCONVENIO, NOME, FONE, CELULAR, DATANASC) VALUES (1, 1, \'MARIA D\'\'AVILA\', \'(11) 3333-4444\', \'(11) 95667-1063\', \'1980-05-10\')',
  'INSERT INTO PACIENTES (CODPACIENTE, NOME, FONE) VALUES (2, \'JOÃO DA SILVA\', \'1133221100\')',
  'INSERT INTO PACIENTES (CODPACIENTE, NOME, FONE) VALUES (3, \'PEDRO FIXO\', \'3333-4444\')',
  'INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (1, 1, CURRENT_DATE)',
  'INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (2, 2, CURRENT_DATE)',
  'INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, CODCONVENIO, CODTIPOATENDIMENTO, HORA, SITUACAO, VALOR) VALUES (1, 1, 1, 1, 1, \'14:30\', \'MC\', 150)',
  'INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO) VALUES (2, 2, 2, \'09:10\', \'MC\')',
  'INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO) VALUES (3, 1, 3, \'16:00\', \'MC\')',
  // Tomorrow, doctor 2: MARIA arrived early for 10:00, with a note.
  'INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (3, 2, CURRENT_DATE + 1)',
  'INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO, ESTADO, HORACHEGADA, OBS) VALUES (4, 3, 1, \'10:00\', \'MC\', \'chegou\', \'09:52\', \'Traz <b>exames</b> & laudo\')',
  'SET GENERATOR GEN_AGENDAMENTO TO 3',
  'SET GENERATOR GEN_HORASAGENDAMENTO TO 4',
];

let db;
let server;
let browser;
let context;
let page;

before(async () => {
  db = createDatabase(fixture);
  server = await startServer({db});
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

beforeEach(async () => {
  context = await browser.newContext({viewport: {width: 1366, height: 900}});
  context.setDefaultTimeout(60000);
  page = await context.newPage();
  await page.goto(server.url);
  await waitIdle(page);
});

afterEach(async () => {
  await context.close();
});

async function openDayList() {
  await Promise.all([page.waitForNavigation({waitUntil: 'load'}), page.click('#menu-agenda-dia')]);
  await waitIdle(page);
  await page.waitForSelector('#tabela-agenda');
}

// The text of a PDF, through pdftotext -layout.
function pdfText(bytes) {
  const dir = tempDir('folha-dia-');
  const file = path.join(dir, 'folha.pdf');
  fs.writeFileSync(file, bytes);
  const r = spawnSync('pdftotext', ['-layout', file, '-'], {encoding: 'utf8'});
  const check = spawnSync('qpdf', ['--check', file], {encoding: 'utf8'});
  fs.rmSync(dir, {recursive: true, force: true});
  assert.equal(check.status, 0, check.stdout + check.stderr);
  return r.stdout;
}

test(
    'day sheet: the list\'s day and doctor first; all doctors in the "Imprimir" window, private to the session',
    async () => {
      await openDayList();
      assert.equal(await page.inputValue('#EDDATALISTA'), todayBr);
      assert.equal(
          (await page.$eval('#CBMEDLISTA', (s) => s.options[s.selectedIndex].text)).trim(),
          'DR. ANTÔNIO LIMA');

      // One doctor: the list's own.
      await page.click('#BTNFOLHADIA');
      await page.waitForSelector('#IWMODALWINDOW1 iframe');
      assert.equal(
          (await page.textContent('#IWMODALWINDOW1 .iw-modal-title span')).trim(), 'Imprimir');
      assert.equal(
          await page.getAttribute('#IWMODALWINDOW1 iframe', 'src'), `/pdf/dia-${todayIso}-1.pdf`);
      let text = pdfText(
          await (await page.request.get(new URL(`/pdf/dia-${todayIso}-1.pdf`, server.url).href))
              .body());
      assert.match(text, /14:30\s+MARIA D'AVILA/);
      assert.doesNotMatch(text, /JOÃO/);
      await page.keyboard.press('Escape');
      await page.locator('#IWMODALWINDOW1').waitFor({state: 'detached'});

      // All doctors, by name, each with its appointments and state.
      await page.selectOption('#CBMEDLISTA', {label: 'Todos os médicos'});
      await page.click('#BTNFOLHADIA');
      await page.waitForSelector('#IWMODALWINDOW1 iframe');
      const address = new URL(`/pdf/dia-${todayIso}-todos.pdf`, server.url).href;
      assert.equal(
          await page.getAttribute('#IWMODALWINDOW1 iframe', 'src'),
          `/pdf/dia-${todayIso}-todos.pdf`);
      const response = await page.request.get(address);
      assert.equal(response.status(), 200);
      text = pdfText(await response.body());
      assert.match(
          text,
          new RegExp(`Agenda do dia ${todayBr.replace(/\//g, '\\/')} \\(.+\\) - todos os médicos`));
      assert.match(
          text,
          /DR\. ANTÔNIO LIMA[\s\S]*14:30\s+MARIA D'AVILA\s+\d+\s+\(11\) 3333-4444 \/ \(11\) 95667-1063\s+UNIMED\s+CONSULTA\s+Marcada/);
      assert.match(
          text, /DRA\. BEATRIZ D'AVILA[\s\S]*09:10\s+JOÃO DA SILVA\s+1133221100\s+Marcada/);
      assert.ok(text.indexOf('DR. ANTÔNIO') < text.indexOf('DRA. BEATRIZ'));

      // Another session does not get it.
      const other = await browser.newContext();
      try {
        const otherPage = await other.newPage();
        await otherPage.goto(server.url);
        assert.equal((await otherPage.request.get(address)).status(), 404);
      } finally {
        await other.close();
      }
    });

test('day sheet: a day that is not a date is refused in the page, nothing typed lost', async () => {
  await openDayList();
  await page.fill('#EDDATALISTA', '31/02/2030');
  await page.click('#BTNFOLHADIA');
  await page.waitForSelector('.sweet-alert.visible');
  assert.match(await page.textContent('.sweet-alert.visible p'), /dd\/mm\/aaaa/);
  assert.equal(await page.inputValue('#EDDATALISTA'), '31/02/2030');
  assert.equal(await page.$('#IWMODALWINDOW1'), null);
});

// The message of a wa.me address, decoded.
function waMessage(href) { return decodeURIComponent(href.split('?text=')[1]); }

test(
    'whatsapp: the details dialog links the mobile; a landline disables it with the reason',
    async () => {
      await waitCalendarReady(page);
      await page.locator('.fc-event', {hasText: 'MARIA D\'AVILA'}).first().dblclick();
      await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
      await page.waitForSelector('#BTNWHATSAPP[href^="https://wa.me/5511956671063?text="]');
      const href = await page.getAttribute('#BTNWHATSAPP', 'href');
      assert.equal(await page.getAttribute('#BTNWHATSAPP', 'target'), '_blank');
      assert.match(
          waMessage(href),
          new RegExp(
              `^Olá, MARIA D'AVILA! A CLÍNICA DOS OLHOS confirma sua consulta com DR\\. ANTÔNIO LIMA em ${
                  todayBr.replace(/\//g, '\\/')} \\(.+\\), às 14:30\\.`));
      assert.equal((await page.textContent('#whatsapp-motivo')).trim(), '');
      await page.click('#jn_mostraagenda .modal-footer button[data-dismiss]');
      await page.locator('#jn_mostraagenda').waitFor({state: 'hidden'});

      await page.locator('.fc-event', {hasText: 'PEDRO FIXO'}).first().dblclick();
      await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
      await page.waitForFunction(
          () => /fixo/.test(document.getElementById('whatsapp-motivo').textContent));
      assert.equal(await page.getAttribute('#BTNWHATSAPP', 'href'), null);
      assert.match(await page.getAttribute('#BTNWHATSAPP', 'class'), /disabled/);
    });

test('whatsapp: the day list links each booked row, or greys it out with the reason', async () => {
  await openDayList();
  const rows = await page.$$eval('#tabela-agenda tbody tr.gradeX', (trs) => trs.map((tr) => {
    const mark = tr.querySelector('.clinica-whatsapp');
    return {
      time: tr.cells[0].textContent.trim(),
      tag: mark && mark.tagName,
      href: mark && mark.getAttribute('href'),
      title: mark && mark.getAttribute('title')
    };
  }));
  assert.equal(rows.length, 2);
  assert.equal(rows[0].time, '14:30');
  assert.equal(rows[0].tag, 'A');
  assert.match(rows[0].href, /^https:\/\/wa\.me\/5511956671063\?text=/);
  assert.match(waMessage(rows[0].href), /às 14:30\./);
  assert.equal(rows[1].time, '16:00');
  assert.equal(rows[1].tag, 'SPAN');
  assert.equal(rows[1].href, null);
  assert.match(rows[1].title, /3333-4444 é fixo/);
});

const MONTHS = [
  'janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho', 'julho', 'agosto', 'setembro',
  'outubro', 'novembro', 'dezembro'
];

test(
    'calendar: LBPERIODO shows the period of each view; month headers are weekday names',
    async () => {
      await waitCalendarReady(page);
      const periodo = () => page.textContent('#LBPERIODO').then((t) => t.trim());
      await page.waitForFunction(
          () => document.getElementById('LBPERIODO').textContent.trim() !== '');
      assert.equal(
          await periodo(), `${now.getDate()} de ${MONTHS[now.getMonth()]} de ${now.getFullYear()}`);

      await page.click('.fc-agendaWeek-button');
      await page.waitForSelector('.fc-agendaWeek-view');
      await page.waitForFunction(
          () => /–/.test(document.getElementById('LBPERIODO').textContent));
      assert.match(
          await periodo(), /^\d{1,2}( de [a-zç]+( de \d{4})?)? – \d{1,2} de [a-zç]+ de \d{4}$/);

      await page.click('.fc-month-button');
      await page.waitForSelector('.fc-month-view');
      await page.waitForFunction(
          () => !/–/.test(document.getElementById('LBPERIODO').textContent));
      assert.equal(await periodo(), `${MONTHS[now.getMonth()]} de ${now.getFullYear()}`);
      const headers = await page.$$eval(
          '.fc-month-view th.fc-day-header', (ths) => ths.map((th) => th.textContent.trim()));
      assert.deepEqual(
          [...headers].sort(),
          ['Domingo', 'Quarta', 'Quinta', 'Segunda', 'Sexta', 'Sábado', 'Terça']);
    });

test('calendar: on a touch screen a tap on a free time selects it', async () => {
  const touch = await browser.newContext({viewport: {width: 1024, height: 900}, hasTouch: true});
  touch.setDefaultTimeout(60000);
  try {
    const tablet = await touch.newPage();
    await tablet.goto(server.url);
    await waitIdle(tablet);
    await waitCalendarReady(tablet);
    await tablet.waitForSelector('#calendar .fc-agendaDay-view');
    await tablet.click('.fc-next-button');  // tomorrow: every time is still ahead
    await waitIdle(tablet);
    const cell = tablet.locator('.fc-slats tr[data-time="10:00:00"] td.fc-widget-content').last();
    await cell.scrollIntoViewIfNeeded();
    await cell.tap();
    await tablet.locator('#pesqpac').waitFor({state: 'visible'});
  } finally {
    await touch.close();
  }
});

// The day list of tomorrow for DRA. BEATRIZ D'AVILA, through the chooser.
async function openTomorrowOfDoctorTwo() {
  await openDayList();
  await page.fill('#EDDATALISTA', tomorrowBr);
  await page.selectOption('#CBMEDLISTA', {label: 'DRA. BEATRIZ D\'AVILA'});
  await Promise.all([page.waitForNavigation({waitUntil: 'load'}), page.click('#mostrar-lista')]);
  await waitIdle(page);
}

test('day list: a row says the state, the arrival and the note, as text', async () => {
  await openTomorrowOfDoctorTwo();
  const cells = await page.$$eval('#tabela-agenda tbody tr.gradeX', (trs) => trs.map((tr) => ({
    texts: [...tr.cells].slice(0, 8).map((td) => td.textContent.trim()),
    bold: tr.querySelector('b') !== null,
    state: tr.cells[5].className
  })));
  assert.equal(cells.length, 1);
  assert.deepEqual(
      cells[0].texts,
      ['10:00', 'MARIA D\'AVILA', '(11) 3333-4444 / (11) 95667-1063', '', '', 'Chegou', '09:52',
       'Traz <b>exames</b> & laudo']);
  assert.equal(cells[0].bold, false);
  assert.equal(cells[0].state, 'estado-chegou');
});

test('day list: "+" opens the agenda on that doctor, day and time, ready to book', async () => {
  await openTomorrowOfDoctorTwo();
  await Promise.all([
    page.waitForNavigation({waitUntil: 'load'}),
    page.click('#tabela-agenda tbody tr.gradeX button.btn-info')
  ]);
  // As a click on that time: it is taken, so the overbooking is asked first.
  await page.waitForSelector('.sweet-alert.visible');
  assert.match(
      await page.textContent('.sweet-alert.visible p'),
      /^10:00 já tem MARIA D'AVILA\. Marcar um encaixe mesmo assim\?/);
  await page.click('.sweet-alert.visible button.confirm');
  await page.locator('#pesqpac').waitFor({state: 'visible'});
  await waitIdle(page);
  await waitCalendarReady(page);
  assert.equal(await page.inputValue('#DATAAG'), tomorrowBr);
  assert.equal(await page.inputValue('#HORAAG'), '10:00');
  assert.equal(await page.inputValue('#EDCODMEDAG'), '2');
  assert.equal(await page.getAttribute('#calendar', 'data-lugar'), `agendaDay ${tomorrowIso}`);
  assert.match(await page.textContent('#pesqpac-horario'), /às 10:00/);
});

test('day list: the trash icon cancels after a confirmation; the row stays, cancelled', async () => {
  await openDayList();
  const row = () => page.locator('#tabela-agenda tbody tr.gradeX', {hasText: '16:00'});
  const estado = () => query(db, 'SELECT ESTADO, ESTADOEM FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 3')[0];
  assert.equal((await row().locator('td').nth(5).textContent()).trim(), 'Marcada');

  // "Voltar" changes nothing.
  await row().locator('button.btn-danger').click();
  await page.waitForSelector('.sweet-alert.visible');
  assert.match(await page.textContent('.sweet-alert.visible p'), /PEDRO FIXO .* 16:00\. O horário fica livre/);
  await page.click('.sweet-alert.visible button.cancel');
  await page.waitForSelector('.sweet-alert.visible', {state: 'detached'}).catch(() => {});
  assert.equal(estado().ESTADO, 'marcada');

  await row().locator('button.btn-danger').click();
  await page.waitForSelector('.sweet-alert.visible');
  await Promise.all([
    page.waitForNavigation({waitUntil: 'load'}),
    page.click('.sweet-alert.visible button.confirm')
  ]);
  await waitIdle(page);
  assert.equal((await row().locator('td').nth(5).textContent()).trim(), 'Desmarcada');
  assert.equal(estado().ESTADO, 'desmarcada');
  assert.equal(query(db, 'SELECT COUNT(*) AS N FROM HORASAGENDAMENTO')[0].N, '4');
});

test('the day list opens on the doctor and day the agenda shows; a mobile shows beside the phone', async () => {
  // A walk-in registered with a mobile only, tomorrow with doctor 2.
  query(db, "INSERT INTO PACIENTES (CODPACIENTE, NOME, CELULAR) VALUES (40, 'RITA SÓ CELULAR', '(11) 98888-0000')");
  query(db, "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO) VALUES (40, 3, 40, '11:00', 'MC')");
  await waitCalendarReady(page);
  await page.click('#trocar-medico');
  await page.locator('#jn_pesqmedico').waitFor({state: 'visible'});
  await Promise.all([page.waitForNavigation({waitUntil: 'load'}),
    page.locator('#jn_pesqmedico a', {hasText: 'DRA. BEATRIZ'}).click()]);
  await waitCalendarReady(page);
  await page.click('.fc-next-button');
  await page.waitForSelector(`#calendar[data-lugar="agendaDay ${tomorrowIso}"]`);
  await openDayList();
  assert.equal(await page.inputValue('#EDDATALISTA'), tomorrowBr);
  assert.equal(
      (await page.$eval('#CBMEDLISTA', (s) => s.options[s.selectedIndex].text)).trim(),
      "DRA. BEATRIZ D'AVILA");
  const rows = await page.$$eval('#tabela-agenda tbody tr.gradeX', (trs) =>
    trs.map((tr) => [0, 1, 2].map((i) => tr.cells[i].textContent.trim())));
  assert.deepEqual(rows, [
    ['10:00', "MARIA D'AVILA", '(11) 3333-4444 / (11) 95667-1063'],
    ['11:00', 'RITA SÓ CELULAR', '(11) 98888-0000'],
  ]);
});
