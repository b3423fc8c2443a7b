// Browser tests of the booking dialog's patient search: the real
// agenda-server on a database made for this file, driven by Debian's
// chromium through playwright-core. Letters typed right after clicking a time
// are kept, the search runs as the receptionist types (few requests for a
// burst of keys), case, accents and punctuation do not count, and the
// table's own texts are Portuguese.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

const { createDatabase, startServer, openContext, closeAll } = require('./support/clinic');
const agendaPage = require('./support/agenda_page');

const fixture = [
  "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, 'CLÍNICA BUSCA')",
  "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '00:00:00', '23:59:00')",
  "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, 'DR. TESTE', 30, 150.00)",
  "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, 'UNIMED')",
  "INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, 'CONSULTA')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME, FONE) VALUES (1, 'JOÃO DA SILVA', '(11) 3456-7890')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (2, 'MARIA D''AVILA')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (3, 'MARIA DA CONCEIÇÃO')",
];

let db;
let server;
let context;
let page;
let searches = 0;  // search events sent by the page

before(async () => {
  db = createDatabase(fixture);
  server = await startServer({ db });
  context = await openContext();
});

after(() => closeAll({ context, server }));

async function openAgenda() {
  if (page) await page.close();
  page = await agendaPage.openAgendaPage(context, server.url);
  await agendaPage.showDaysAhead(page, 1);  // a time still ahead whatever the hour
  page.on('request', (r) => {
    if (r.method() === 'POST' && /BTNPESQPAC/i.test(r.postData() || '')) searches++;
  });
}

const waitIdle = () => agendaPage.waitIdle(page);
const selectSlot = (time) => agendaPage.selectSlot(page, time);
const resultNames = () => agendaPage.resultNames(page);

// Waits until the result list shows `names`.
async function waitForNames(names) {
  for (let i = 0; i < 400; i++) {
    const got = await resultNames().catch(() => []);
    if (JSON.stringify(got) === JSON.stringify(names)) return;
    await page.waitForTimeout(25);
  }
  assert.deepEqual(await resultNames(), names);
}

test('letters typed right after clicking a time are kept and searched', async () => {
  await openAgenda();
  await selectSlot('23:00:00');
  // Typed at once, before the dialog is on screen.
  await page.keyboard.type('joao', { delay: 20 });
  await page.locator('#pesqpac').waitFor({ state: 'visible' });
  await waitForNames(['JOÃO DA SILVA']);
  assert.equal(await page.inputValue('#EDPESQPAC'), 'joao');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'EDPESQPAC');
});

test('search as you type: a burst of keys sends at most 2 searches, the last text wins', async () => {
  await openAgenda();
  await selectSlot('23:00:00');
  await page.locator('#pesqpac').waitFor({ state: 'visible' });
  await page.focus('#EDPESQPAC');
  searches = 0;
  await page.keyboard.type('conceicao', { delay: 60 });  // 9 keys
  await page.keyboard.press('Backspace');                // the 10th
  await page.keyboard.type('o', { delay: 60 });
  await waitForNames(['MARIA DA CONCEIÇÃO']);
  await page.waitForTimeout(600);
  await waitIdle();
  assert.ok(searches <= 2, `${searches} searches`);
  // Enter still searches at once; punctuation and accents do not count.
  await page.fill('#EDPESQPAC', 'davila');
  await page.press('#EDPESQPAC', 'Enter');
  await waitForNames(["MARIA D'AVILA"]);
  // Digits find the phone.
  await page.fill('#EDPESQPAC', '3456-7890');
  await waitForNames(['JOÃO DA SILVA']);
  // Nobody found: the table says so in Portuguese.
  await page.fill('#EDPESQPAC', 'zzzz');
  await waitForNames([]);
  await page.waitForSelector('#tab_pac1 td.dataTables_empty');
  assert.equal((await page.textContent('#tab_pac1 td.dataTables_empty')).trim(),
    'Nenhum registro encontrado');
});

test('after a booking the search opens empty and focused each time, letters typed ahead kept', async () => {
  await openAgenda();
  await selectSlot('21:00:00');
  await agendaPage.choosePatient(page, 'joao');
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#salvar-agenda')]);
  await waitIdle();
  await agendaPage.waitCalendarReady(page);

  // The next time: the last search's "joao" is gone; what is typed is all
  // that is searched.
  await selectSlot('22:00:00');
  await page.locator('#pesqpac').waitFor({ state: 'visible' });
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'EDPESQPAC');
  assert.equal(await page.inputValue('#EDPESQPAC'), '');
  await page.keyboard.type('conc', { delay: 30 });
  await waitForNames(['MARIA DA CONCEIÇÃO']);
  assert.equal(await page.inputValue('#EDPESQPAC'), 'conc');
  await page.click('#pesqpac .modal-footer button');
  await page.locator('#pesqpac').waitFor({ state: 'hidden' });
  await waitIdle();

  // Once more, typed before the dialog is on screen.
  await selectSlot('23:00:00');
  await page.keyboard.type('mari', { delay: 20 });
  await page.locator('#pesqpac').waitFor({ state: 'visible' });
  await waitForNames(["MARIA D'AVILA", 'MARIA DA CONCEIÇÃO']);
  assert.equal(await page.inputValue('#EDPESQPAC'), 'mari');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'EDPESQPAC');
});
