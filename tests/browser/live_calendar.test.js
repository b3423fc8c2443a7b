// Two desks on the same doctor, two sessions in a real browser against the
// real server: what one desk books, marks as arrived or cancels shows in the
// other desk's open calendar within 2 seconds, without a page load, while
// the other desk keeps its open dialog, its typed search and its place.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {createDatabase, startServer, launchBrowser, query} = require('./support/clinic');
const {waitIdle, selectSlot, isoDate} = require('./support/agenda_page');

const fixture = [
  'INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, \'CLÍNICA AO VIVO\')',
  'INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, \'00:00\', \'23:59\')',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, \'DR. ANTÔNIO LIMA\', 30, 150.00)',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (2, \'DRA. BEATRIZ COSTA\', 20, 150.00)',
  'INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, \'UNIMED\')',
  'INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, \'CONSULTA\')',
  'INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, \'ANA DA SILVA\')',
  'INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (2, \'O\'\'Brien <b>"x"</b>\')',
];


let db;
let server;
let browser;
let desks;  // [{context, page}], one session each

// A desk of its own (own cookies: a session of its own) on tomorrow's day.
async function openDesk() {
  const context = await browser.newContext({viewport: {width: 1366, height: 900}});
  context.setDefaultTimeout(60000);
  const page = await context.newPage();
  page.dialogs = [];
  page.on('dialog', async (d) => {
    page.dialogs.push(d.message());
    await d.accept();
  });
  await page.goto(server.url);
  await waitIdle(page);
  await page.waitForSelector('#calendar .fc-view');
  await page.click('.fc-next-button');
  await page.waitForSelector(`#calendar[data-lugar="agendaDay ${isoDate(1)}"]`);
  // Listening before anything is booked.
  await page.waitForFunction(() => window.AgendaAoVivo !== undefined);
  return {context, page};
}

async function visible(page, selector) {
  await page.locator(selector).waitFor({state: 'visible'});
}

// Books the first patient found by `search` at `time` of the day shown.
async function book(page, time, search) {
  await selectSlot(page, time);
  await visible(page, '#pesqpac');
  await page.fill('#EDPESQPAC', search);
  await page.click('#pesquisar');
  await waitIdle(page);
  await page.click('#tab_pac1 tbody tr button');
  await visible(page, '#cadagenda');
  await waitIdle(page);
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
}

// Waits for `fn` in the page; fails after `ms` milliseconds measured from now.
async function within(page, ms, fn, arg) {
  const t0 = Date.now();
  await page.waitForFunction(fn, arg, {timeout: ms, polling: 25});
  return Date.now() - t0;
}

before(async () => {
  db = createDatabase(fixture);
  server = await startServer({db});
  browser = await launchBrowser();
  desks = [await openDesk(), await openDesk()];
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('a booking at one desk shows at the other within 2 s; its open dialog and search stay', async () => {
  const [a, b] = [desks[0].page, desks[1].page];
  // Desk B is choosing a patient for 15:00 and has typed part of a name.
  await selectSlot(b, '15:00:00');
  await visible(b, '#pesqpac');
  await waitIdle(b);
  await b.fill('#EDPESQPAC', 'mar');

  // Desk A books ANA tomorrow at 10:00.
  await book(a, '10:00:00', 'ana da');
  assert.equal(query(db, 'SELECT COUNT(*) N FROM HORASAGENDAMENTO')[0].N, '1');

  await within(b, 2000, () => [...document.querySelectorAll('#calendar .fc-event')].some(
                            (e) => /ANA DA SILVA/.test(e.textContent) && /10:00/.test(e.textContent)));
  // Nothing of desk B's work went away: the dialog, the text, the day.
  assert.equal(await b.isVisible('#pesqpac'), true);
  assert.equal(await b.inputValue('#EDPESQPAC'), 'mar');
  assert.equal(await b.getAttribute('#calendar', 'data-lugar'), `agendaDay ${isoDate(1)}`);
  assert.deepEqual(b.dialogs, []);
  await b.keyboard.press('Escape');
  await b.locator('#pesqpac').waitFor({state: 'hidden'});
});

test('arrival and cancelling at one desk recolour and free the time at the other', async () => {
  const [a, b] = [desks[0].page, desks[1].page];
  await waitIdle(a);
  await a.waitForSelector('#calendar .fc-event');
  await a.locator('.fc-event', {hasText: 'ANA DA SILVA'}).first().dblclick();
  await visible(a, '#jn_mostraagenda');
  await waitIdle(a);
  await a.click('#BTNCHEGOU');
  await within(b, 2000, () => document.querySelector('#calendar .fc-event.estado-chegou') !== null);

  await a.locator('.fc-event', {hasText: 'ANA DA SILVA'}).first().dblclick();
  await visible(a, '#jn_mostraagenda');
  await waitIdle(a);
  await a.click('#BTNDESMARCAR');
  await a.click('.sweet-alert.visible button.confirm');
  await within(b, 2000, () => !/ANA DA SILVA/.test(document.getElementById('calendar').textContent));
  assert.equal(query(db, 'SELECT ESTADO FROM HORASAGENDAMENTO')[0].ESTADO, 'desmarcada');
});

test('another doctor\'s change does not reach the page; a name is shown as text', async () => {
  const [a, b] = [desks[0].page, desks[1].page];
  const before = await b.getAttribute('#calendar', 'data-ao-vivo');
  // Desk A books patient 2 (a name with markup) for doctor 2, on the same
  // day (a doctor switch keeps it); desk B shows doctor 1 and is not told.
  await a.click('.fc-myCustomButton-button');
  await visible(a, '#jn_pesqmedico');
  await waitIdle(a);
  await Promise.all([a.waitForNavigation(), a.click('#jn_pesqmedico >> text=DRA. BEATRIZ COSTA')]);
  await waitIdle(a);
  await a.waitForSelector(`#calendar[data-lugar="agendaDay ${isoDate(1)}"]`);
  await book(a, '11:00:00', 'brien');
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await b.getAttribute('#calendar', 'data-ao-vivo'), before);
  assert.equal(await b.$('#calendar b'), null);

  // Desk B switches to doctor 2 and a state change there reaches it, the
  // name drawn as text.
  await b.click('.fc-myCustomButton-button');
  await visible(b, '#jn_pesqmedico');
  await waitIdle(b);
  await Promise.all([b.waitForNavigation(), b.click('#jn_pesqmedico >> text=DRA. BEATRIZ COSTA')]);
  await waitIdle(b);
  await b.waitForSelector('#calendar .fc-event');
  await a.locator('.fc-event').first().dblclick();
  await visible(a, '#jn_mostraagenda');
  await waitIdle(a);
  await a.click('#BTNCHEGOU');
  await within(b, 2000, () => document.querySelector('#calendar .fc-event.estado-chegou') !== null);
  assert.match(await b.textContent('#calendar .fc-event'), /O'Brien <b>"x"<\/b>/);
  assert.equal(await b.$('#calendar .fc-event b'), null);
});
