// Browser tests of the agenda page: the real agenda-server on a Firebird
// database made for this file, driven by Debian's chromium through
// playwright-core. The server runs from a copy of the application folder, so
// record sheets, the printing program's record and a removed layout file stay
// inside this test.
//
// The tests run in order and share one server and one database; each opens
// a fresh session (cookies cleared).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const appCopy = require('./support/app_copy')('agenda-app-');
const { doctorsPlansAndKinds } = require('./support/agenda_rows');
const { createDatabase, query, startServer, openContext, closeAll } = require('./support/clinic');
const agendaPage = require('./support/agenda_page');

const { isoDate } = agendaPage;

// ------------------------------------------------------------------ fixture

const pages = [];
for (let i = 1; i <= 15; i++) {
  const n = String(i).padStart(2, '0');
  pages.push(`INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (${100 + i}, 'PAGINA ${n}')`);
}

const fixture = [
  "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, 'CLÍNICA TESTE NAVEGADOR')",
  // The working day covers every hour, so "earlier than now" exists today.
  "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '00:00:00', '23:59:00')",
  ...doctorsPlansAndKinds,
  "INSERT INTO PACIENTES (CODPACIENTE, NOME, DATANASC) VALUES (1, 'ANA DA SILVA', '1980-05-10')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (2, 'MARIA D''AVILA')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (3, 'O''Brien <b>\"x\"</b>')",
  ...pages,
  // Today: one appointment without plan or kind, one complete.
  'INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (50, 1, CURRENT_DATE)',
  "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO, VALOR) VALUES (500, 50, 2, '14:00', 'MC', 150)",
  "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, CODCONVENIO, CODTIPOATENDIMENTO, HORA, SITUACAO, VALOR) VALUES (501, 50, 1, 1, 1, '16:00', 'MC', 150)",
  'ALTER SEQUENCE GEN_AGENDAMENTO RESTART WITH 1000',
  'ALTER SEQUENCE GEN_HORASAGENDAMENTO RESTART WITH 1000',
  'ALTER SEQUENCE GEN_PACIENTES RESTART WITH 1000',
];

let db;
let server;
let context;
let page;
const dialogs = [];  // texts of the browser's own alert boxes
const argvRecord = path.join(appCopy, 'impressor-argumentos.txt');

before(async () => {
  db = createDatabase(fixture);
  // A printing program that records its arguments, one a line.
  const program = path.join(appCopy, 'impressor-teste.sh');
  fs.writeFileSync(program,
    `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a"; done > "${argvRecord}.tmp"\nmv "${argvRecord}.tmp" "${argvRecord}"\n`,
    { mode: 0o755 });
  server = await startServer({ db, env: { CLINIC_PRINTER_PROGRAM: program } });
  context = await openContext();
});

after(() => closeAll({ context, server }));

// ------------------------------------------------------------------ helpers

// A fresh session on the agenda page, its calendar drawn.
async function openAgenda() {
  if (page) await page.close();
  page = await agendaPage.openAgendaPage(context, server.url, { dialogs });
}

const waitIdle = () => agendaPage.waitIdle(page);
const selectSlot = (time) => agendaPage.selectSlot(page, time);
const resultNames = () => agendaPage.resultNames(page);

async function visible(selector) {
  await page.locator(selector).waitFor({ state: 'visible' });
}

// Chooses the first patient the search listed. When none comes, the error
// says what the dialog showed instead (its label, the box, the rows, an
// alert), so a failure far from here still names its cause.
async function chooseFirstResult() {
  await page.click('#tab_pac1 tbody tr button').catch(async (e) => {
    const shown = await page.evaluate(() => ({
      label: (document.getElementById('LBPESQPAC') || {}).textContent,
      box: (document.getElementById('EDPESQPAC') || {}).value,
      rows: document.querySelectorAll('#tab_pac1 tbody tr').length,
      alert: (document.querySelector('.sweet-alert.visible p') || {}).textContent,
      dialogs: Array.from(document.querySelectorAll('.modal.in')).map((m) => m.id),
    })).catch(() => ({}));
    throw new Error(`no patient to choose: ${JSON.stringify(shown)}; ${e.message.split('\n')[0]}`);
  });
}

// A fresh agenda on the next day (the calendar's own button), the slot at
// `time` chosen: the patient search is open.
async function openSearchTomorrow(time) {
  await openAgenda();
  await page.click('.fc-next-button');
  await selectSlot(time);
  await visible('#pesqpac');
}

async function search(text) {
  await page.fill('#EDPESQPAC', text);
  await page.click('#pesquisar');
  await waitIdle();
}

// Waits until the browser has shown `count` alert boxes.
async function waitDialogs(count) {
  for (let i = 0; i < 200 && dialogs.length < count; i++) await new Promise((r) => setTimeout(r, 25));
}

// Confirms the SweetAlert shown (its buttons answer once it is fully open,
// marked "visible") and waits until it has gone.
async function closeSweetAlert() {
  await page.click('.sweet-alert.visible button.confirm');
  await page.waitForFunction(() => !document.querySelector('.sweet-alert.visible'));
}

// ------------------------------------------------------------------- tests

test('the page opens on the first doctor with the clinic name', async () => {
  await openAgenda();
  assert.equal(await page.inputValue('#nomemed'), 'DR. ANTÔNIO TESTE');
  assert.equal((await page.textContent('#LBEMP')).trim(), 'CLÍNICA TESTE NAVEGADOR');
  assert.equal(await page.inputValue('#EDCODMEDAG'), '1');
  assert.match(await page.textContent('.fc-center'), /DR\. ANTÔNIO TESTE/);
  // Today's two appointments, 30 minutes each.
  const events = await page.$$eval('.fc-event', (els) => els.map((e) => e.textContent));
  assert.equal(events.length, 2);
  assert.ok(events.some((t) => t.includes("MARIA D'AVILA") && t.includes('14:00')), events.join('|'));
  assert.ok(await page.$('.fc-slats tr[data-time="00:30:00"]'));
});

test('a past date is refused with "Data e hora menor que a atual!!"', async () => {
  await openAgenda();
  await page.click('.fc-prev-button');
  dialogs.length = 0;
  await selectSlot('10:00:00');
  await waitDialogs(1);
  await waitIdle();
  assert.deepEqual(dialogs, ['Data e hora menor que a atual!!']);
  assert.equal(await page.isVisible('#pesqpac'), false);
});

test('a future time opens the search; 2 characters are refused, 3 are searched', async () => {
  await openSearchTomorrow('00:00:00');
  assert.equal(await page.inputValue('#DATAAG'), isoDate(1).split('-').reverse().join('/'));
  assert.equal(await page.inputValue('#HORAAG'), '00:00');
  assert.equal((await page.textContent('#LBPESQPAC')).trim(), 'Digite a Pesquisa no espaço acima');

  await search('an');
  assert.equal((await page.textContent('#LBPESQPAC')).trim(), 'Digite no minímo 3 caracteres');
  await visible('.sweet-alert.visible');
  assert.equal((await page.textContent('.sweet-alert.visible p')).trim(), 'Digite no miníme 3 caracteres');
  await closeSweetAlert();

  await search('ana');
  assert.deepEqual(await resultNames(), ['ANA DA SILVA']);
});

test('"ana sil" finds ANA DA SILVA, D\'AVILA is found, and no match gives an empty list', async () => {
  await openSearchTomorrow('00:00:00');
  // What is typed, and the names listed, in that order.
  const searches = [
    ['ana sil', ['ANA DA SILVA']],
    ["d'avila", ["MARIA D'AVILA"]],
    ['zzzz', []],
  ];
  for (const [typed, names] of searches) {
    await search(typed);
    assert.deepEqual(await resultNames(), names, typed);
  }
  assert.ok(await page.$('#tab_pac1'));  // the empty list is still a table
  // Enter in the search box searches too.
  await page.fill('#EDPESQPAC', 'pagina 0');
  await page.press('#EDPESQPAC', 'Enter');
  await waitIdle();
  assert.equal((await resultNames()).length, 10);  // PAGINA 01-09 and PAGINA 10
});

test('a whole booking: time, patient, plan, kind and fee, saved and shown', async () => {
  await openSearchTomorrow('10:30:00');
  await search('ana sil');
  await chooseFirstResult();
  await visible('#cadagenda');
  await waitIdle();
  assert.equal((await page.textContent('#cadagenda-paciente')).trim(), 'ANA DA SILVA');
  assert.equal(await page.inputValue('#EDVALOR'), '150,00');
  assert.equal(await page.inputValue('#LKCONVENIO'), '2');  // AMIL, first by name
  assert.equal(await page.inputValue('#LKTIPO'), '1');      // CONSULTA
  await page.selectOption('#LKCONVENIO', '1');
  await page.selectOption('#LKTIPO', '2');
  await page.fill('#EDVALOR', '160.50');
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
  await waitIdle();
  await agendaPage.waitCalendarReady(page);

  const rows = query(db, `SELECT H.* FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO
                          WHERE A.CODMEDICO = 1 AND A.DATA = CURRENT_DATE + 1`);
  assert.equal(rows.length, 1);
  assert.equal(rows[0].CODPACIENTE, '1');
  assert.equal(rows[0].SITUACAO, 'MC');
  assert.match(rows[0].HORA, /^10:30:00/);
  assert.equal(Number(rows[0].VALOR), 160.5);
  assert.equal(rows[0].CODCONVENIO, '1');
  assert.equal(rows[0].CODTIPOATENDIMENTO, '2');

  // The calendar opens on the appointment's day and shows it.
  assert.equal(await page.getAttribute('.fc-day-header', 'data-date'), isoDate(1));
  const event = page.locator('.fc-event', { hasText: 'ANA DA SILVA' });
  await event.waitFor();
  assert.match(await event.textContent(), /10:30 - 11:00/);
});

test('a patient named with markup books and shows as typed', async () => {
  await openSearchTomorrow('11:00:00');
  await search('brien');
  assert.deepEqual(await resultNames(), ['O\'Brien <b>"x"</b>']);
  assert.equal(await page.$('#tab_pac1 b'), null);
  await chooseFirstResult();
  await visible('#cadagenda');
  await waitIdle();
  assert.equal((await page.textContent('#cadagenda-paciente')).trim(), 'O\'Brien <b>"x"</b>');
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
  await waitIdle();
  const event = page.locator('.fc-event', { hasText: 'Brien' });
  await event.waitFor();
  assert.equal(await event.locator('.fc-title').textContent(), 'O\'Brien <b>"x"</b>');
  await event.dblclick();
  await visible('#jn_mostraagenda');
  assert.equal(await page.textContent('#AGNOME'), 'O\'Brien <b>"x"</b>');
});

test('double-click opens the details, with empty plan and kind when they are null', async () => {
  await openAgenda();
  await page.locator('.fc-event', { hasText: "MARIA D'AVILA" }).dblclick();
  await visible('#jn_mostraagenda');
  const text = async (id) => page.textContent(id);
  assert.equal(await text('#AGHORA'), '14:00');
  assert.equal(await text('#AGDATA'), isoDate(0).split('-').reverse().join('/'));
  assert.equal(await text('#AGMEDICO'), 'DR. ANTÔNIO TESTE');
  assert.equal(await text('#AGNOME'), "MARIA D'AVILA");
  assert.equal(await text('#AGCONVENIO'), '');
  assert.equal(await text('#AGTIPO'), '');
  assert.equal(await text('#AGVALOR'), '150,00');
});

test('the paged grid shows 1-7, 8-14, 15 and stays at the ends', async () => {
  await openSearchTomorrow('00:00:00');
  await search('pagina');
  await page.click('#aba-paginas');
  const grid = () => page.$$eval('#TBLGRIDPESQPAC tbody tr', (rows) => rows.map((r) => r.children[1].textContent));
  const names = (a, b) => Array.from({ length: b - a + 1 }, (_, i) => `PAGINA ${String(a + i).padStart(2, '0')}`);
  assert.deepEqual(await grid(), names(1, 7));
  const steps = [['#pagina-proxima', names(8, 14)], ['#pagina-proxima', names(15, 15)],
    ['#pagina-proxima', names(15, 15)], ['#pagina-anterior', names(8, 14)],
    ['#pagina-anterior', names(1, 7)], ['#pagina-anterior', names(1, 7)]];
  for (const [button, expected] of steps) {
    await page.click(button);
    await waitIdle();
    assert.deepEqual(await grid(), expected, button);
  }
});

test('printing: the first print writes the sheet and shows it in the "Imprimir" window', async () => {
  const pdf = path.join(appCopy, 'wwwroot', 'pdf', 'consulta-501.pdf');
  fs.rmSync(pdf, { force: true });
  await openAgenda();
  await page.locator('.fc-event', { hasText: 'ANA DA SILVA' }).first().dblclick();
  await visible('#jn_mostraagenda');
  await page.click('#imprimir-ficha');
  await visible('#IWMODALWINDOW1');
  assert.equal((await page.textContent('#IWMODALWINDOW1 .iw-modal-title span')).trim(), 'Imprimir');
  assert.equal(await page.getAttribute('#IWMODALWINDOW1 iframe', 'src'), '/pdf/consulta-501.pdf');
  assert.ok(fs.existsSync(pdf));
  assert.equal(fs.readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
  const response = await page.request.get(new URL('/pdf/consulta-501.pdf', server.url).href);
  assert.equal(response.status(), 200);
  // Escape closes the window.
  await page.keyboard.press('Escape');
  await page.locator('#IWMODALWINDOW1').waitFor({ state: 'detached' });
});

test('printing: an id without slot shows 404.pdf and writes nothing', async () => {
  await openAgenda();
  await page.evaluate(() => {
    document.getElementById('EDCOD').value = '999';
    AddChangedControl('EDCOD');
    document.getElementById('BTNIMPRIMIR').click();
  });
  await visible('#IWMODALWINDOW1');
  assert.equal(await page.getAttribute('#IWMODALWINDOW1 iframe', 'src'), '/pdf/404.pdf');
  assert.equal(fs.existsSync(path.join(appCopy, 'wwwroot', 'pdf', 'consulta-999.pdf')), false);
});

test('printing: the send button starts the program with exactly one argument; the page does not change', async () => {
  fs.rmSync(argvRecord, { force: true });
  await openAgenda();
  await page.locator('.fc-event', { hasText: 'ANA DA SILVA' }).first().dblclick();
  await visible('#jn_mostraagenda');
  dialogs.length = 0;
  const url = page.url();
  const events = await page.$$eval('.fc-event', (e) => e.length);
  await page.click('#enviar-impressora');
  await waitIdle();
  for (let i = 0; i < 100 && !fs.existsSync(argvRecord); i++) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(fs.readFileSync(argvRecord, 'utf8').split('\n').filter((l) => l !== ''), ['501']);
  assert.deepEqual(dialogs, []);
  assert.equal(page.url(), url);
  assert.equal(await page.$('#IWMODALWINDOW1'), null);
  assert.equal(await page.isVisible('#jn_mostraagenda'), true);
  assert.equal(await page.$$eval('.fc-event', (e) => e.length), events);
});

test('printing: the removed layout file gives the error naming it', async () => {
  const layout = path.join(appCopy, 'files', 'relatorios', 'prontuario.rtm');
  const saved = path.join(appCopy, 'prontuario.rtm.guardado');
  fs.renameSync(layout, saved);
  try {
    await openAgenda();
    await page.locator('.fc-event', { hasText: 'ANA DA SILVA' }).first().dblclick();
    await visible('#jn_mostraagenda');
    dialogs.length = 0;
    await page.click('#imprimir-ficha');
    await waitDialogs(1);
    await waitIdle();
    assert.equal(dialogs.length, 1);
    assert.match(dialogs[0], /prontuario\.rtm/);
    assert.equal(await page.$('#IWMODALWINDOW1'), null);
  } finally {
    fs.renameSync(saved, layout);
  }
});

test('the doctor picker opens another doctor\'s calendar with its slot length', async () => {
  await openAgenda();
  await page.click('.fc-myCustomButton-button');
  await visible('#jn_pesqmedico');
  const entries = await page.$$eval('#LBTBLMED a.list-group-item', (as) => as.map((a) => a.textContent.trim()));
  assert.deepEqual(entries, ['DR. ANTÔNIO TESTE', 'DRA. BEATRIZ COSTA']);
  await Promise.all([page.waitForNavigation(),
    page.click('#LBTBLMED a.list-group-item:has-text("DRA. BEATRIZ COSTA")')]);
  await waitIdle();
  await agendaPage.waitCalendarReady(page);
  assert.equal(await page.inputValue('#nomemed'), 'DRA. BEATRIZ COSTA');
  assert.equal(await page.inputValue('#EDCODMEDAG'), '2');
  assert.ok(await page.$('.fc-slats tr[data-time="00:20:00"]'));
  assert.equal(await page.$('.fc-slats tr[data-time="00:30:00"]'), null);
  assert.equal(await page.$$eval('.fc-event', (e) => e.length), 0);
});

// ------------------------------------------------- the appointment's life
// On days ahead, so every time chosen is bookable whatever the hour.

// Clicks the time slot row at its right edge, beside any event drawn there.
const selectSlotBeside = (time) => agendaPage.selectSlot(page, time, { beside: true });

async function goDaysAhead(days) {
  await agendaPage.showDaysAhead(page, days);
  assert.equal(await page.getAttribute('.fc-day-header', 'data-date'), isoDate(days));
}

// Books `patient` (search text) at `time`, `days` ahead, with `note`.
async function book(days, time, patient, note) {
  await openAgenda();
  await goDaysAhead(days);
  await selectSlot(time);
  await visible('#pesqpac');
  await search(patient);
  await chooseFirstResult();
  await visible('#cadagenda');
  await waitIdle();
  assert.equal(await page.inputValue('#MEMOOBS'), '', 'a new booking starts without a note');
  if (note) await page.fill('#MEMOOBS', note);
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
  await waitIdle();
  await agendaPage.waitCalendarReady(page);
}

async function openDetails(name) {
  await page.locator('.fc-event', { hasText: name }).first().dblclick();
  await visible('#jn_mostraagenda');
  await waitIdle();
}

function stateOf(hora, days) {
  return query(db, `SELECT H.ESTADO, CAST(H.OBS AS VARCHAR(500)) AS OBS, H.HORACHEGADA, H.HORAINICIO, H.HORAFIM, H.ESTADOEM
                    FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO
                    WHERE A.CODMEDICO = 1 AND A.DATA = CURRENT_DATE + ${days} AND H.HORA = '${hora}'`);
}

test('a note typed at booking is stored and shown in the details; the next booking starts empty', async () => {
  await book(3, '09:00:00', 'ana sil', 'Trazer os exames de sangue.');
  assert.equal(stateOf('09:00', 3)[0].OBS, 'Trazer os exames de sangue.');
  await openDetails('ANA DA SILVA');
  assert.equal((await page.textContent('#AGOBS')).trim(), 'Trazer os exames de sangue.');
  assert.match(await page.textContent('#AGESTADO'), /Marcada/);
  // book() checks the memo is empty at the next booking.
  await book(3, '11:00:00', "d'avila", '');
  assert.equal(stateOf('11:00', 3)[0].OBS, null);
});

test('"Chegou", "Iniciar atendimento" and "Finalizar" store their times and change the colour class', async () => {
  await openAgenda();
  await goDaysAhead(3);
  const event = page.locator('.fc-event', { hasText: 'ANA DA SILVA' });
  await event.waitFor();
  assert.match(await event.getAttribute('class'), /estado-marcada/);
  for (const [button, state, column] of [['#BTNCHEGOU', 'chegou', 'HORACHEGADA'],
    ['#BTNINICIAR', 'atendimento', 'HORAINICIO'], ['#BTNFINALIZAR', 'finalizada', 'HORAFIM']]) {
    await openDetails('ANA DA SILVA');
    await page.click(button);
    await waitIdle();
    await page.waitForFunction((s) => {
      const el = [...document.querySelectorAll('.fc-event')].find((e) => e.textContent.includes('ANA DA SILVA'));
      return el && el.classList.contains(`estado-${s}`);
    }, state);
    const row = stateOf('09:00', 3)[0];
    assert.equal(row.ESTADO, state);
    assert.notEqual(row[column], null, column);
  }
  // The state survives a reload of the page.
  await openAgenda();
  await goDaysAhead(3);
  await page.waitForFunction(() => {
    const el = [...document.querySelectorAll('.fc-event')].find((e) => e.textContent.includes('ANA DA SILVA'));
    return el && el.classList.contains('estado-finalizada');
  });
  assert.ok(await page.$('#legenda-estados .estado-faltou'));
});

test('"Desmarcar" asks, keeps the row and frees the time', async () => {
  await openAgenda();
  await goDaysAhead(3);
  await openDetails("MARIA D'AVILA");
  await page.click('#BTNDESMARCAR');
  await visible('.sweet-alert.visible');
  await closeSweetAlert();  // confirms
  await waitIdle();
  await page.locator('.fc-event', { hasText: "MARIA D'AVILA" }).waitFor({ state: 'detached' });
  const rows = stateOf('11:00', 3);
  assert.equal(rows.length, 1, 'the row stays for the history');
  assert.equal(rows[0].ESTADO, 'desmarcada');
  assert.notEqual(rows[0].ESTADOEM, null);
  // The time is free: choosing it opens the search without a warning.
  await openAgenda();
  await goDaysAhead(3);
  await selectSlot('11:00:00');
  await visible('#pesqpac');
  assert.equal(await page.isVisible('.sweet-alert.visible'), false);
});

test('booking over an occupied time warns naming it; a confirmed overbooking is stored', async () => {
  await book(4, '10:00:00', "d'avila", '');
  await selectSlotBeside('10:00:00');
  await visible('.sweet-alert.visible');
  assert.match((await page.textContent('.sweet-alert.visible p')).trim(),
    /^10:00 já tem MARIA D'AVILA\. Marcar um encaixe mesmo assim\?$/);
  assert.equal(await page.isVisible('#pesqpac'), false);
  await closeSweetAlert();  // "Marcar encaixe"
  await visible('#pesqpac');
  await search('ana sil');
  await chooseFirstResult();
  await visible('#cadagenda');
  await waitIdle();
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
  await waitIdle();
  await agendaPage.waitCalendarReady(page);
  const rows = query(db, `SELECT P.NOME, H.ENCAIXE FROM HORASAGENDAMENTO H
                          JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO
                          JOIN PACIENTES P ON P.CODPACIENTE = H.CODPACIENTE
                          WHERE A.CODMEDICO = 1 AND A.DATA = CURRENT_DATE + 4 AND H.HORA = '10:00'
                          ORDER BY H.CODHORAAGENDAMENTO`);
  assert.deepEqual(rows.map((r) => [r.NOME, r.ENCAIXE]), [["MARIA D'AVILA", null], ['ANA DA SILVA', '1']]);
});

test('a drag moves an appointment after a confirmation naming the old and the new time', async () => {
  await openAgenda();
  await goDaysAhead(4);
  const event = page.locator('.fc-event', { hasText: "MARIA D'AVILA" }).first();
  await event.waitFor();
  const from = await event.boundingBox();
  const target = page.locator('.fc-slats tr[data-time="12:00:00"] td.fc-widget-content').last();
  const to = await target.boundingBox();
  await page.mouse.move(from.x + from.width / 2, from.y + 5);
  await page.mouse.down();
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(from.x + from.width / 2, from.y + 5 + ((to.y + 5 - from.y - 5) * i) / steps);
  }
  await page.mouse.up();
  await visible('.sweet-alert.visible');
  const day = isoDate(4).split('-').reverse().join('/');
  assert.equal((await page.textContent('.sweet-alert.visible p')).trim(),
    `MARIA D'AVILA: de ${day} às 10:00 para ${day} às 12:00.`);
  await Promise.all([page.waitForNavigation(), closeSweetAlert()]);
  await waitIdle();
  await agendaPage.waitCalendarReady(page);
  const rows = query(db, `SELECT H.HORA FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO
                          WHERE A.CODMEDICO = 1 AND A.DATA = CURRENT_DATE + 4 AND H.CODPACIENTE = 2`);
  assert.equal(rows.length, 1);
  assert.match(rows[0].HORA, /^12:00:00/);
});

test('"Remarcar" moves an appointment to a typed date and time after the same confirmation', async () => {
  await openAgenda();
  await goDaysAhead(4);
  await openDetails('ANA DA SILVA');
  await page.click('#BTNREMARCAR');
  await visible('#remarcar-data');
  const day = isoDate(4).split('-').reverse().join('/');
  const next = isoDate(5).split('-').reverse().join('/');
  assert.equal(await page.inputValue('#remarcar-data'), day);
  await page.fill('#remarcar-data', next);
  await page.fill('#remarcar-hora', '09:30');
  await page.click('#remarcar-confirmar');
  await visible('.sweet-alert.visible');
  assert.equal((await page.textContent('.sweet-alert.visible p')).trim(),
    `ANA DA SILVA: de ${day} às 10:00 para ${next} às 09:30.`);
  await Promise.all([page.waitForNavigation(), closeSweetAlert()]);
  await waitIdle();
  await agendaPage.waitCalendarReady(page);
  assert.equal(await page.getAttribute('.fc-day-header', 'data-date'), isoDate(5));
  await page.locator('.fc-event', { hasText: 'ANA DA SILVA' }).waitFor();
  const rows = query(db, `SELECT H.HORA FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO
                          WHERE A.CODMEDICO = 1 AND A.DATA = CURRENT_DATE + 5 AND H.CODPACIENTE = 1`);
  assert.equal(rows.length, 1);
  assert.match(rows[0].HORA, /^09:30:00/);
});
