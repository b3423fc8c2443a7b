// The days the clinic works, in a real browser against the real server: the
// settings page shows them (Monday to Saturday at first), refuses a week
// without one and stores a change; the calendar greys the closed days; a
// time chosen on a closed day asks first and goes on only when confirmed.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {createDatabase, startServer, openContext, closeAll, query} = require('./support/clinic');
const {openAgendaPage, waitIdle, selectSlot, sweetAlert: shownSweetAlert} = require('./support/agenda_page');

const fixture = [
  'INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, \'CLÍNICA DIAS\')',
  'INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, \'00:00\', \'23:59\')',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, \'DR. ANTÔNIO LIMA\', 30, 150.00)',
  'INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, \'UNIMED\')',
  'INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, \'CONSULTA\')',
  'INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, \'ANA DA SILVA\')',
];

const two = (n) => String(n).padStart(2, '0');
const iso = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
const br = (d) => `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()}`;

let db;
let server;
let context;
let page;

before(async () => {
  db = createDatabase(fixture, '--empty', {closedDays: true});
  server = await startServer({db});
  context = await openContext();
  page = await openAgendaPage(context, server.url);
});

after(() => closeAll({context, server}));

async function submitting(action) {
  await Promise.all([page.waitForNavigation({waitUntil: 'load'}), action()]);
  await waitIdle(page);
}

const sweetAlert = () => shownSweetAlert(page);

async function answerSweetAlert(button) {
  await page.click(`.sweet-alert.visible button.${button}`);
  await page.waitForFunction(() => !document.querySelector('.sweet-alert.visible'));
}

// The weekdays (0: Sunday) of the greyed day headers of the week shown.
async function greyedWeekdays() {
  return page.$$eval('#calendar th.fc-day-header.dia-fechado', (ths) =>
    ths.map((th) => new Date(th.getAttribute('data-date') + 'T12:00:00').getDay()).sort());
}

test('the calendar greys Sundays by default, in the week and in the month', async () => {
  await page.click('.fc-agendaWeek-button');
  await page.waitForSelector('#calendar .fc-agendaWeek-view');
  assert.deepEqual(await greyedWeekdays(), [0]);
  const cells = await page.$$eval('#calendar .fc-bg td.fc-day.dia-fechado', (tds) =>
    tds.map((td) => new Date(td.getAttribute('data-date') + 'T12:00:00').getDay()));
  assert.deepEqual(cells, [0]);
  await page.click('.fc-month-button');
  await page.waitForSelector('#calendar .fc-month-view');
  const month = await page.$$eval('#calendar .fc-bg td.fc-day.dia-fechado', (tds) =>
    [...new Set(tds.map((td) => new Date(td.getAttribute('data-date') + 'T12:00:00').getDay()))]);
  assert.deepEqual(month, [0]);
  await page.click('.fc-agendaDay-button');
  await page.waitForSelector('#calendar .fc-agendaDay-view');
});

test('settings: the working days are shown, a week without one is refused, a change is stored', async () => {
  await submitting(() => page.click('#menu-configuracoes'));
  await page.waitForSelector('#dia-0');
  const shown = await page.$$eval('input.dia-atendimento', (bs) => bs.map((b) => b.checked));
  assert.deepEqual(shown, [false, true, true, true, true, true, true]);

  for (let d = 1; d <= 6; d++) await page.uncheck(`#dia-${d}`);
  await submitting(() => page.click('#salvar'));
  let alert = await sweetAlert();
  assert.equal(alert.text, 'Marque ao menos um dia de atendimento.');
  await answerSweetAlert('confirm');
  assert.equal(query(db, 'SELECT DIASATENDIMENTO FROM CONFIGURACOES')[0].DIASATENDIMENTO, '0111111');

  // Sunday to Friday: Saturday closed.
  for (let d = 0; d <= 5; d++) await page.check(`#dia-${d}`);
  await page.uncheck('#dia-6');
  await submitting(() => page.click('#salvar'));
  alert = await sweetAlert();
  assert.equal(alert.title, 'Horários salvos');
  await answerSweetAlert('confirm');
  assert.equal(query(db, 'SELECT DIASATENDIMENTO FROM CONFIGURACOES')[0].DIASATENDIMENTO, '1111110');
  assert.deepEqual(
      await page.$$eval('input.dia-atendimento', (bs) => bs.map((b) => b.checked)),
      [true, true, true, true, true, true, false]);

  await submitting(() => page.click('#voltar'));
  await page.waitForSelector('#calendar .fc-view');
  await page.click('.fc-agendaWeek-button');
  await page.waitForSelector('#calendar .fc-agendaWeek-view');
  assert.deepEqual(await greyedWeekdays(), [6]);
  await page.click('.fc-agendaDay-button');
  await page.waitForSelector('#calendar .fc-agendaDay-view');
});

test('booking on a closed day asks first: cancelled nothing happens, confirmed the booking goes on', async () => {
  // The next Saturday at least a day ahead.
  const day = new Date();
  let ahead = 0;
  do {
    day.setDate(day.getDate() + 1);
    ahead++;
  } while (day.getDay() !== 6);
  if (await page.isEnabled('.fc-today-button')) await page.click('.fc-today-button');
  for (let i = 0; i < ahead; i++) await page.click('.fc-next-button');
  await page.waitForSelector(`#calendar[data-lugar="agendaDay ${iso(day)}"]`);
  assert.ok(await page.$(`#calendar th.fc-day-header.dia-fechado[data-date="${iso(day)}"]`));

  await selectSlot(page, '10:00:00');
  let alert = await sweetAlert();
  assert.equal(alert.title, 'Dia sem atendimento');
  assert.equal(alert.text, `A clínica não atende em ${br(day)} (sábado). Marcar mesmo assim?`);
  await answerSweetAlert('cancel');
  await waitIdle(page);
  assert.equal(await page.isVisible('#pesqpac'), false);

  await selectSlot(page, '10:00:00');
  await sweetAlert();
  await answerSweetAlert('confirm');
  await page.locator('#pesqpac').waitFor({state: 'visible'});
  await waitIdle(page);
  await page.fill('#EDPESQPAC', 'ana da');
  await page.click('#pesquisar');
  await waitIdle(page);
  await page.click('#tab_pac1 tbody tr button');
  await page.locator('#cadagenda').waitFor({state: 'visible'});
  await waitIdle(page);
  await submitting(() => page.click('#salvar-agenda'));
  const rows = query(db,
      'SELECT A.DATA, H.HORA FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO');
  assert.equal(rows.length, 1);
  assert.equal(rows[0].DATA, iso(day));
  assert.equal(page.dialogs.length, 0, page.dialogs.join('|'));
});
