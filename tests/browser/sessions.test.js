// Browser tests of sessions over a working day: two tabs of one session
// each with its own booking, the heartbeat keeping an open page's session
// past its idle time, an expired session telling what was not saved (a
// booking, a walk-in's "Salvar e marcar", a registration's "Salvar", a
// change of state), and another site's frames of the agenda refused.
// The real agenda-server with a short session time, Debian's chromium.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');

const { createDatabase, execSql, query, startServer, openContext, closeAll } = require('./support/clinic');
const { openAgendaPage, waitIdle, selectSlot, choosePatient, showDaysAhead, isoDate } = require('./support/agenda_page');

const fixture = [
  "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, 'CLÍNICA SESSÕES')",
  "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '00:00:00', '23:59:00')",
  "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, 'DR. ANTÔNIO TESTE', 30, 150.00)",
  "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, 'UNIMED')",
  "INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, 'CONSULTA')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, 'ANA DA SILVA')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (2, 'MARIA DE SOUZA')",
];

// Short enough to expire within a test, long enough that the heartbeat (a
// third of it) keeps the session on a loaded machine.
const sessionSeconds = 12;

let db;
let server;
let context;

before(async () => {
  db = createDatabase(fixture);
  server = await startServer({ db, env: { CLINIC_SESSION_TIMEOUT_SECONDS: String(sessionSeconds) } });
  context = await openContext();
});

after(() => closeAll({ context, server }));

// A tab on the agenda page of this context's session, its alert boxes recorded.
const openTab = () => openAgendaPage(context, server.url, { fresh: false });

// Opens the booking dialog of `patient` at `time`, `days` days ahead.
async function prepareBooking(page, days, time, patient) {
  for (let i = 0; i < days; i++) {
    await page.click('.fc-next-button');
    await waitIdle(page);
  }
  await selectSlot(page, time);
  await choosePatient(page, patient);
}

function stored() {
  return query(db, `SELECT H.CODPACIENTE, H.HORA, A.DATA FROM HORASAGENDAMENTO H
                    JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO ORDER BY H.CODHORAAGENDAMENTO`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('two tabs: each saves only its own booking', async () => {
  const a = await openTab();
  const b = await openTab();
  await prepareBooking(a, 1, '09:00:00', 'ana');
  await prepareBooking(b, 2, '17:00:00', 'maria');
  // Tab A's "Salvar" would store tab B's booking: refused, nothing stored.
  await Promise.all([a.waitForNavigation(), a.click('#salvar-agenda')]);
  await waitIdle(a);
  for (let i = 0; i < 200 && !a.dialogs.length; i++) await sleep(25);
  assert.match(a.dialogs.join('|'), /Esta consulta foi iniciada em outra aba/);
  assert.equal(stored().length, 0);
  // Tab B saves its own.
  await Promise.all([b.waitForNavigation(), b.click('#salvar-agenda')]);
  await waitIdle(b);
  const rows = stored();
  assert.equal(rows.length, 1);
  assert.equal(rows[0].CODPACIENTE, '2');
  assert.match(rows[0].HORA, /^17:00:00/);
  await a.close();
  await b.close();
});

test('an open page keeps its session past the idle time', async () => {
  const page = await openTab();
  await sleep(2 * sessionSeconds * 1000 + 1000);  // more than twice the session time
  await selectSlot(page, '10:00:00');  // today, 10:00 may be past: either answer is the page's
  await waitIdle(page);
  assert.equal(await page.$('#nova-sessao'), null, 'the session did not expire');
  assert.ok(await page.$('#calendar'));
  await page.close();
});

test('an expired session says which booking was not saved', async () => {
  const page = await openTab();
  await prepareBooking(page, 3, '10:30:00', 'ana');
  const day = await page.inputValue('#DATAAG');
  // The receptionist's machine sleeps: no heartbeat, the session ends.
  await page.evaluate(() => { for (let i = 1; i < 10000; i++) window.clearInterval(i); });
  await sleep(2 * sessionSeconds * 1000);
  await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
  await page.waitForSelector('#nova-sessao');
  const said = (await page.textContent('#nao-salvo')).trim();
  assert.equal(said, `A consulta de ${day.slice(0, 5)} às 10:30 para ANA DA SILVA não foi salva.`);
  assert.match(await page.textContent('h1'), /Sua sessão expirou/);
  assert.equal(stored().length, 1);  // only the one of the first test
  await page.close();
});

test('an expired session names what was not saved: walk-in, registration, change of state', async () => {
  execSql(db, [
    `INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (90, 1, CURRENT_DATE + 9)`,
    `INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO, ESTADO)
       VALUES (90, 90, 2, '09:00', 'MC', 'marcada')`,
  ]);
  const browser = context.browser();
  const patientsBefore = query(db, 'SELECT COUNT(*) AS N FROM PACIENTES')[0].N;
  // Each in a session of its own, prepared, then left while the sessions end.
  const cases = [
    {
      name: 'walk-in',
      async prepare(page) {
        await showDaysAhead(page, 2);
        await selectSlot(page, '11:00:00');
        await page.locator('#pesqpac').waitFor({ state: 'visible' });
        await page.fill('#EDPESQPAC', 'ninguem assim');
        await page.press('#EDPESQPAC', 'Enter');
        await page.locator('#novopac-nenhum').waitFor({ state: 'visible' });
        await page.click('#BTNNOVOPACAG');
        await page.locator('#novopac').waitFor({ state: 'visible' });
        await waitIdle(page);
        await page.fill('#EDNOVONOME', 'CARLOS RECÉM CHEGADO');
      },
      act: (page) => page.click('#BTNSALVANOVOPAC'),
      said: `O cadastro de CARLOS RECÉM CHEGADO não foi salvo e a consulta de ${isoDate(2).slice(8)}/${isoDate(2).slice(5, 7)} às 11:00 não foi marcada.`,
    },
    {
      name: 'registration',
      async prepare(page) {
        await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#menu-pacientes')]);
        await page.waitForSelector('#tabela-pacientes');
        await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#novo-paciente')]);
        await page.waitForSelector('#EDNOME');
        await waitIdle(page);
        await page.fill('#EDNOME', 'CARLA CADASTRADA');
      },
      act: (page) => Promise.all([page.waitForNavigation(), page.click('#salvar')]),
      said: 'O cadastro de CARLA CADASTRADA não foi salvo.',
    },
    {
      name: 'change of state',
      async prepare(page) {
        await showDaysAhead(page, 9);
        await page.locator('.fc-event', { hasText: 'MARIA DE SOUZA' }).dblclick();
        await page.locator('#jn_mostraagenda').waitFor({ state: 'visible' });
        await waitIdle(page);
      },
      act: (page) => page.click('#BTNCHEGOU'),
      said: `A mudança da consulta de MARIA DE SOUZA (${isoDate(9).slice(8)}/${isoDate(9).slice(5, 7)}/${isoDate(9).slice(0, 4)} às 09:00) para "Chegou" não foi gravada.`,
    },
  ];
  const desks = [];
  for (const c of cases) {
    const own = await browser.newContext({ viewport: { width: 1366, height: 900 } });
    own.setDefaultTimeout(60000);
    const page = await openAgendaPage(own, server.url);
    await c.prepare(page);
    desks.push({ c, own, page });
  }
  // The receptionists' machines sleep: no heartbeat, the sessions end.
  for (const { page } of desks) {
    await page.evaluate(() => { for (let i = 1; i < 10000; i++) window.clearInterval(i); });
  }
  await sleep(2 * sessionSeconds * 1000);
  for (const { c, own, page } of desks) {
    await c.act(page);
    await page.waitForSelector('#nova-sessao');
    assert.equal((await page.textContent('#nao-salvo')).trim(), c.said, c.name);
    await own.close();
  }
  assert.equal(query(db, 'SELECT COUNT(*) AS N FROM PACIENTES')[0].N, patientsBefore);
  assert.equal(query(db, 'SELECT ESTADO FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 90')[0].ESTADO, 'marcada');
});

test('another site framing the agenda shows nothing of it and makes no session', { timeout: 180000 }, async () => {
  // Another site (localhost is not 127.0.0.1 to the browser) with hidden frames.
  const frames = Array.from({ length: 5 }, () => `<iframe src="${server.url}" hidden></iframe>`);
  const other = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(`<!DOCTYPE html><title>outro site</title>${frames.join('')}`);
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  const page = await context.browser().newPage();
  try {
    const answers = [];
    page.on('response', (r) => { if (r.url() === server.url) answers.push(r); });
    await page.goto(`http://localhost:${other.address().port}/`);
    for (let i = 0; i < 200 && answers.length < frames.length; i++) await sleep(50);
    assert.equal(answers.length, frames.length);
    for (const answer of answers) {
      // (headers(): a blocked frame's answer may never get the extra details allHeaders() waits for.)
      const headers = answer.headers();
      assert.match(headers['content-security-policy'], /frame-ancestors 'none'/);
      assert.equal(headers['x-frame-options'], 'DENY');
      // No session (no database connection, no place of the address) for a frame.
      assert.equal(headers['x-session-expired'], '1');
    }
    for (const frame of page.frames().slice(1)) {
      const form = await frame.$('#IWFORM').catch(() => null);
      assert.equal(form, null, `the agenda showed in a frame of another site (${frame.url()})`);
    }
  } finally {
    await page.close();
    await new Promise((resolve) => other.close(resolve));
  }
});
