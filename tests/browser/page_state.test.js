// Browser tests of the agenda page keeping its place and what was typed:
// the calendar's date and view after moving weeks and switching doctor, then
// F5, Back, Forward and a second tab; a fee the server refuses ("cento e
// cinquenta", sent as a page whose own check did not run) with the booking
// dialog back open and every typed value kept, one line in the operator's
// log, and the corrected booking saved from the same tab; a memo
// too large to send refused in the page, nothing lost.
// The real agenda-server on its own database, Debian's chromium. Every wait
// is for a state of the page, never a fixed time.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

const { doctorsPlansAndKinds } = require('./support/agenda_rows');
const { createDatabase, query, startServer, openContext, closeAll } = require('./support/clinic');
const { openAgendaPage, waitIdle, waitCalendarReady, selectSlot, choosePatient, fillBooking } = require('./support/agenda_page');

const fixture = [
  "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, 'CLÍNICA LUGAR')",
  "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '07:00:00', '19:00:00')",
  ...doctorsPlansAndKinds,
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, 'ANA DA SILVA')",
];

let db;
let server;
let context;

before(async () => {
  db = createDatabase(fixture);
  server = await startServer({ db });
  context = await openContext();
  context.setDefaultNavigationTimeout(60000);
});

after(() => closeAll({ context, server }));

// The page is loaded, no request in flight, the calendar drawn and put in
// its place (the page marks it ready after agenda_lugar.js moved it).
async function calendarReady(page) {
  await waitIdle(page);
  await waitCalendarReady(page);
}

// A new session: its first tab on the agenda page. `openTab` opens more
// tabs of the same session.
async function newSession() {
  const page = await openAgendaPage(context, server.url);
  await calendarReady(page);
  return page;
}

async function openTab() {
  const page = await openAgendaPage(context, server.url, { fresh: false });
  await calendarReady(page);
  return page;
}

// What the calendar shows: its view, the first day of the view and the
// doctor's name.
async function shown(page) {
  return page.evaluate(() => {
    const view = document.querySelector('#calendar .fc-view');
    const name = /fc-(agendaDay|agendaWeek|month)-view/.exec(view.className);
    const first = document.querySelector('#calendar .fc-day-header[data-date], #calendar .fc-day[data-date]');
    return {
      view: name ? name[1] : view.className,
      first: first ? first.getAttribute('data-date') : '',
      doctor: document.getElementById('nomemed').value,
    };
  });
}

async function waitShown(page, expected) {
  await page.waitForFunction((e) => {
    const view = document.querySelector('#calendar .fc-view');
    const first = document.querySelector('#calendar .fc-day-header[data-date], #calendar .fc-day[data-date]');
    return view && view.className.indexOf('fc-' + e.view + '-view') >= 0 && first &&
      first.getAttribute('data-date') === e.first && document.getElementById('nomemed').value === e.doctor;
  }, expected).catch(() => {});  // on a timeout the comparison below shows what is there
  assert.deepEqual(await shown(page), expected);
}

test('F5, Back, Forward and a second tab keep the doctor, date and view after moving weeks and switching doctor', async () => {
  const page = await newSession();
  const start = await shown(page);
  assert.equal(start.view, 'agendaDay');

  // The week view, two weeks ahead.
  await page.click('.fc-agendaWeek-button');
  await page.click('.fc-next-button');
  await page.click('.fc-next-button');
  await page.waitForFunction(() => /^agendaWeek /.test(document.getElementById('calendar').getAttribute('data-lugar')));
  const week = await shown(page);
  assert.equal(week.view, 'agendaWeek');
  assert.notEqual(week.first, start.first);

  // Another doctor: the same week and view.
  await page.click('.fc-myCustomButton-button');
  await page.locator('#jn_pesqmedico').waitFor({ state: 'visible' });
  await Promise.all([page.waitForNavigation(),
    page.click('#LBTBLMED a.list-group-item:has-text("DRA. BEATRIZ COSTA")')]);
  await calendarReady(page);
  const expected = { ...week, doctor: 'DRA. BEATRIZ COSTA' };
  await waitShown(page, expected);

  // The month view one month ahead, then F5.
  await page.click('.fc-month-button');
  await page.click('.fc-next-button');
  await page.waitForFunction(() => /^month /.test(document.getElementById('calendar').getAttribute('data-lugar')));
  const month = await shown(page);
  await page.reload();
  await calendarReady(page);
  await waitShown(page, month);

  // Back and Forward: the page the server has, at the place it was left.
  await page.goBack();
  await calendarReady(page);
  await waitShown(page, month);
  await page.goForward();
  await calendarReady(page);
  await waitShown(page, month);

  // A second tab of the same session opens where the first one is.
  const second = await openTab();
  await waitShown(second, month);
  assert.deepEqual(page.dialogs.concat(second.dialogs), []);
  await second.close();
  await page.close();
});

test('a move followed at once by F5 or a second tab keeps the place', async () => {
  const page = await newSession();
  await page.click('.fc-agendaWeek-button');
  await page.waitForFunction(() => /^agendaWeek /.test(document.getElementById('calendar').getAttribute('data-lugar')));
  const week = await shown(page);
  await page.reload();  // at once: before the page's own report of the move is due
  await calendarReady(page);
  await waitShown(page, week);
  await page.click('.fc-next-button');
  await page.waitForFunction((first) => {
    const day = document.querySelector('#calendar .fc-day-header[data-date]');
    return day && day.getAttribute('data-date') !== first;
  }, week.first);
  const next = await shown(page);
  await page.close();  // at once too
  const second = await openTab();
  await waitShown(second, next);
  assert.deepEqual(second.dialogs, []);
  await second.close();
});

test('a fee the server refuses comes back in the open dialog with every typed value; corrected, it is saved', async () => {
  const page = await newSession();
  await page.click('.fc-next-button');
  await page.waitForFunction(() => document.getElementById('calendar').getAttribute('data-lugar') !== '');
  const place = await shown(page);
  await selectSlot(page, '11:00:00');
  await choosePatient(page, 'ana');
  await fillBooking(page, { plan: '1', kind: '2', fee: 'cento e cinquenta', note: 'Retorno com exames; trazer a carteirinha' });
  const logBefore = server.log.join('').split('\n').length;

  // The page refuses such a fee itself; here it goes as a page whose own
  // check did not run would send it (the hidden control clicked directly).
  await Promise.all([page.waitForNavigation(),
    page.evaluate(() => document.getElementById('BTNSALVAAGENDA').click())]);
  await calendarReady(page);
  // The message, then the dialog open over the same calendar with what was typed.
  await page.waitForFunction(() => /(^|\s)in(\s|$)/.test(document.getElementById('cadagenda').className));
  await page.locator('#cadagenda').waitFor({ state: 'visible' });
  assert.equal(page.dialogs.length, 1, page.dialogs.join('|'));
  assert.match(page.dialogs[0], /cento e cinquenta/);
  assert.doesNotMatch(page.dialogs[0], /Firebird|SQL|\.fdb/i);
  assert.equal(await page.inputValue('#EDVALOR'), 'cento e cinquenta');
  // The dialog's title names the patient and the time again.
  assert.equal((await page.textContent('#cadagenda-paciente')).trim(), 'ANA DA SILVA');
  assert.match(await page.textContent('#cadagenda-horario'), / às 11:00$/);
  assert.equal(await page.inputValue('#LKCONVENIO'), '1');
  assert.equal(await page.inputValue('#LKTIPO'), '2');
  assert.equal(await page.inputValue('#MEMOOBS'), 'Retorno com exames; trazer a carteirinha');
  await waitShown(page, place);
  assert.equal(query(db, 'SELECT COUNT(*) AS N FROM HORASAGENDAMENTO')[0].N, '0');

  // One line for the operator, naming the page and the event, not the cookie.
  const sid = (await context.cookies()).find((c) => c.name === 'SID').value;
  const lines = server.log.join('').split('\n').slice(logBefore - 1).filter((l) => /BTNSALVAAGENDA/.test(l));
  assert.equal(lines.length, 1, lines.join('\n'));
  assert.match(lines[0], /Tfprincipal/);
  assert.ok(!lines[0].includes(sid));

  // Corrected in the same dialog, the same tab saves it.
  await page.fill('#EDVALOR', '150,00');
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
  await calendarReady(page);
  const rows = query(db, 'SELECT H.CODPACIENTE, H.HORA, H.VALOR, H.CODCONVENIO, H.CODTIPOATENDIMENTO FROM HORASAGENDAMENTO H');
  assert.equal(rows.length, 1, page.dialogs.join('|'));
  assert.equal(rows[0].CODPACIENTE, '1');
  assert.match(rows[0].HORA, /^11:00:00/);
  assert.equal(Number(rows[0].VALOR), 150);
  assert.equal(rows[0].CODCONVENIO, '1');
  assert.equal(rows[0].CODTIPOATENDIMENTO, '2');
  assert.equal(page.dialogs.length, 1, page.dialogs.join('|'));
  assert.equal(await page.locator('#cadagenda.in').count(), 0);
  await waitShown(page, place);
  await page.close();
});

test('a memo too large for the server is refused in the page and nothing typed is lost', async () => {
  const page = await newSession();
  await page.click('.fc-next-button');
  await page.click('.fc-next-button');
  await selectSlot(page, '15:00:00');
  await choosePatient(page, 'ana');
  assert.equal(await page.getAttribute('#EDPESQPAC', 'maxlength'), '255');
  // Typing stops at the memo's maxlength; a paste by a script does not.
  assert.equal(await page.getAttribute('#MEMOOBS', 'maxlength'), '4000');
  const size = await page.evaluate(() => {
    document.getElementById('MEMOOBS').value = 'observação '.repeat(120000);
    return document.getElementById('MEMOOBS').value.length;
  });
  const logBefore = server.log.join('');
  await page.click('#salvar-agenda');
  for (let i = 0; i < 2400 && !page.dialogs.length; i++) await new Promise((r) => setTimeout(r, 25));
  assert.equal(page.dialogs.length, 1);
  assert.match(page.dialogs[0], /grande demais para enviar .*Nada foi enviado e tudo continua na tela/);
  // The same page, the dialog open, the text whole; nothing reached the server.
  assert.equal(await page.locator('#cadagenda.in').count(), 1);
  assert.equal(await page.evaluate(() => document.getElementById('MEMOOBS').value.length), size);
  assert.equal(server.log.join(''), logBefore);
  assert.equal(query(db, 'SELECT COUNT(*) AS N FROM HORASAGENDAMENTO WHERE HORA = \'15:00:00\'')[0].N, '0');

  // Shortened, it is saved.
  await page.fill('#MEMOOBS', 'Retorno');
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
  await calendarReady(page);
  assert.equal(query(db, 'SELECT COUNT(*) AS N FROM HORASAGENDAMENTO WHERE HORA = \'15:00:00\'')[0].N, '1');
  await page.close();
});
