// A request stuck inside the database engine, made on purpose the way the
// engine stall once met under load froze the server: another attachment
// holds pages the request needs and does not answer the engine's requests
// to release them (here an operator's isql that changed those pages and was
// then stopped with SIGSTOP). With the embedded engine (SuperClassic: each
// attachment its own page cache, pages locked between them) the request
// waits for as long as the holder stays stopped: the watchdog's cancel does
// not end a wait on a page, so the watchdog logs the request once when it
// passes the wait limit; a moment later the server answers the request
// without it (the database did not answer; it may still be done), answers
// the session's next requests at once (the previous one still waits) while
// other sessions are served, and once the holder goes on the session works
// again, its receptionist reading with the next answer whether the held
// request was completed. The health answer comes within 2 s all along, 503
// while its own read or a request is held. A SIGTERM still ends the server
// within 10 s, logging the request
// it abandoned. A new session whose making waits the same way is answered
// the same way, with its cookie, so that its next request finds it. In a
// real browser, a booking submitted while the session's earlier request
// waits is not done, and comes back typed once the agenda opens again. Behind Firebird's server in Super mode
// (scripts/firebird-private-server.sh sets CLINIC_TEST_FB_SERVER; one page
// cache, the stopped client holds no page) the same holder stalls nothing.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { appDir, createDatabase, query, startServer, openContext } = require('../browser/support/clinic');
const { openAgendaPage, waitIdle, waitCalendarReady, selectSlot, choosePatient, fillBooking } = require('../browser/support/agenda_page');
const { doctorsPlansAndKinds } = require('../browser/support/agenda_rows');
const { Session } = require('../../bench/load/session');
const { Stats } = require('../../bench/load/stats');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What the details statement reads.
const detailsRows = 'UPDATE HORASAGENDAMENTO SET VALOR = VALOR; UPDATE AGENDAMENTO SET DATA = DATA; ' +
  'UPDATE MEDICOS SET FONE = FONE;';

// An isql that changed every row the `updates` touch (by default every row
// the details statement reads), committed, and was stopped: its engine keeps
// those pages and never lets them go.
async function stoppedHolder(db, updates = detailsRows) {
  const isql = spawn('isql-fb', ['-q', '-user', 'SYSDBA', db], {
    env: { ...process.env, FIREBIRD: path.join(appDir, 'firebird') }, stdio: ['pipe', 'pipe', 'pipe'],
  });
  let out = '';
  isql.stdout.on('data', (d) => { out += d; });
  isql.stderr.on('data', (d) => { out += d; });
  isql.stdin.write(`${updates} COMMIT; SELECT 'pronto' FROM RDB$DATABASE;\n`);
  for (let i = 0; i < 300 && !out.includes('pronto'); i++) await sleep(100);
  assert.ok(out.includes('pronto'), `isql did not finish: ${out}`);
  process.kill(isql.pid, 'SIGSTOP');
  return {
    release() {
      process.kill(isql.pid, 'SIGCONT');
      isql.stdin.end();
    },
  };
}

const behindServer = Boolean(process.env.CLINIC_TEST_FB_SERVER);

// A demo database and its server with a wait limit of 2 s, an appointment's
// code, and two receptionists' sessions (not opened yet).
async function start() {
  const db = createDatabase([], '--demo');
  const server = await startServer({ db, env: { CLINIC_DB_WAIT_LIMIT: '2' } });
  const cod = query(db, 'SELECT FIRST 1 CODHORAAGENDAMENTO FROM HORASAGENDAMENTO')[0].CODHORAAGENDAMENTO;
  return { db, server, cod, s: new Session(server.url, new Stats()), other: new Session(server.url, new Stats()) };
}

test('behind the Firebird server a stopped client holding changed pages stalls nothing', { skip: !behindServer }, async () => {
  const { db, server, cod, s, other } = await start();
  let holder = null;
  try {
    await s.open();
    holder = await stoppedHolder(db);
    let start = Date.now();
    assert.ok(await s.details(cod), 'the details with the holder stopped');
    assert.ok(Date.now() - start < 2000, `the details took ${Date.now() - start} ms`);
    start = Date.now();
    await other.open();
    assert.ok(Date.now() - start < 5000, `a new session took ${Date.now() - start} ms`);
    assert.doesNotMatch(server.log.join(''), /cancelada por exceder/);
  } finally {
    if (holder) holder.release();
    s.close();
    other.close();
    await server.stop();
  }
});

const pad = (n) => String(n).padStart(2, '0');
function booking(days, hora) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return { medico: 1, paciente: 1, hora, data: `${pad(d.getDate())}/${pad(d.getMonth() + 1)}/${d.getFullYear()}` };
}

// An event of the session's page, as Session.event posts it, with the raw reply.
async function rawEvent(s, kind, id, values) {
  const params = new URLSearchParams({ IW_PAGE: s.page, IW_TOKEN: s.token, IW_EVENT: `${id}.DoOnAsyncClick`, ...values });
  const started = Date.now();
  const r = await s.request(kind, 'POST', '/$/async', params.toString());
  return { ...r, ms: Date.now() - started };
}

test('a request stuck in the engine is answered at the limit, the session\'s next one at once, other sessions are served, and the session books once the holder goes on', { skip: behindServer }, async () => {
  const { db, server, cod, s, other } = await start();
  let holder = null;
  try {
    await s.open();
    await other.open();
    holder = await stoppedHolder(db);
    const stuck = await rawEvent(s, 'details', 'BTNMOSTRAAG', { EDCOD: String(cod) });
    const log = () => server.log.join('');
    assert.strictEqual(stuck.status, 503, stuck.text);
    assert.match(JSON.parse(stuck.text).error, /^O banco de dados não respondeu em 2 s\. A operação continua aguardando/);
    assert.ok(stuck.ms < 6000, `the stuck request was answered after ${stuck.ms} ms`);

    const next = await rawEvent(s, 'search', 'BTNPESQPAC', { EDPESQPAC: 'ana' });
    assert.strictEqual(next.status, 503, next.text);
    assert.match(JSON.parse(next.text).error, /operação anterior ainda está aguardando o banco de dados/);
    assert.ok(next.ms < 1000, `the session's next request took ${next.ms} ms`);

    const started = Date.now();
    const found = await other.search('ana');
    assert.ok(found && !found.error, `another session's search: ${JSON.stringify(found)}`);
    assert.ok(Date.now() - started < 3000, `another session's search took ${Date.now() - started} ms`);

    holder.release();
    holder = null;
    for (let i = 0; i < 100 && !/Pedido que esperava o banco de dados terminou após/.test(log()); i++) await sleep(100);
    assert.match(log(), /Pedido que esperava o banco de dados terminou após \d+ s \(sessão \w+, página Tfprincipal, evento BTNMOSTRAAG\.DoOnAsyncClick\)/);
    assert.strictEqual(log().split('\n').filter((l) => l.includes('terminou após')).length, 1, log());
    // The receptionist reads with the next answer how it ended, as the log says.
    const completed = /terminou após.*; ele foi concluído/.test(log());
    assert.ok(completed || /terminou após.*; ele não foi concluído/.test(log()), log());
    const told = await s.search('ana');
    assert.ok(told && told.scripts, JSON.stringify(told));
    const outcome = completed ? 's e foi concluída. Confira a agenda.' : 's sem ser concluída. Confira a agenda antes de repeti-la.';
    assert.ok(told.scripts.some((x) => x.includes('A operação que aguardava o banco de dados terminou após') && x.includes(outcome)),
      JSON.stringify(told.scripts));

    const again = booking(500, '10:00');
    assert.ok(await s.book(again), `no booking after the holder went on:\n${log()}`);
    const day = again.data.split('/').reverse().join('-');
    const rows = query(db, `SELECT COUNT(*) AS N FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A
      ON A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE A.DATA = '${day}'`);
    assert.strictEqual(Number(rows[0].N), 1, 'the booking after the stall is stored');
  } finally {
    if (holder) holder.release();
    s.close();
    other.close();
    await server.stop();
  }
});

test('a request stuck in the engine: logged once at the limit, and SIGTERM ends the server within 10 s', { skip: behindServer }, async () => {
  const { db, server, cod, s } = await start();
  let holder = null;
  try {
    await s.open();
    assert.ok(await s.details(cod), 'the details before the holder stopped');
    holder = await stoppedHolder(db);
    s.details(cod);  // stays inside the engine
    const logged = () => server.log.join('').split('\n').filter((l) => l.includes('cancelada por exceder')).length;
    for (let i = 0; i < 100 && logged() === 0; i++) await sleep(100);
    await sleep(3000);  // more than the limit again: still one line
    assert.strictEqual(logged(), 1, server.log.join(''));

    const exited = new Promise((r) => server.process.once('exit', (code) => r(code)));
    const start = Date.now();
    server.process.kill('SIGTERM');
    const timer = setTimeout(() => server.process.kill('SIGKILL'), 20000);
    const code = await exited;
    clearTimeout(timer);
    const seconds = (Date.now() - start) / 1000;
    const log = server.log.join('');
    assert.ok(seconds < 10, `the stop took ${seconds} s:\n${log}`);
    assert.strictEqual(code, 1, log);
    assert.match(log, /Parada: pedido abandonado: sessão \w+, página Tfprincipal, evento BTNMOSTRAAG/);
    assert.match(log, /Servidor encerrado sem esperar 1 sessões presas/);
  } finally {
    if (holder) holder.release();
    s.close();
    await server.stop();
  }
});

// What a new session reads first while it is made (the clinic's name), and
// a receptionist's patient search does not.
const sessionStartRows = 'UPDATE EMPRESA SET NOMEFANTAZIA = NOMEFANTAZIA;';

test('a new session stuck in the engine while it is made is answered at the limit with its cookie, its next request at once, and it is whole or starts again once the holder goes on', { skip: behindServer }, async () => {
  const { db, server, other } = await start();
  const s = new Session(server.url, new Stats());
  let holder = null;
  try {
    await other.open();
    holder = await stoppedHolder(db, sessionStartRows);
    let started = Date.now();
    const first = await s.request('page', 'GET', '/');
    const firstMs = Date.now() - started;
    assert.strictEqual(first.status, 503, first.text);
    assert.match(first.text, /O banco de dados não respondeu em 2 s\. A operação continua aguardando/);
    assert.match(first.text, /Voltar à agenda/);
    assert.ok(firstMs < 6000, `the new session was answered after ${firstMs} ms`);
    assert.ok(s.cookie, 'the answer carries the new session\'s cookie');

    started = Date.now();
    const next = await s.request('page', 'GET', '/');
    const nextMs = Date.now() - started;
    assert.strictEqual(next.status, 503, next.text);
    assert.match(next.text, /operação anterior ainda está aguardando o banco de dados/);
    assert.ok(nextMs < 1000, `its next request took ${nextMs} ms`);

    // A session made before is served meanwhile.
    started = Date.now();
    const found = await other.search('ana');
    assert.ok(found && !found.error, `another session's search: ${JSON.stringify(found)}`);
    assert.ok(Date.now() - started < 3000, `another session's search took ${Date.now() - started} ms`);
    const log = () => server.log.join('');
    const sid = s.cookie.slice(4, 12);
    assert.strictEqual(log().split('\n').filter((l) => l.includes(`sessão ${sid}, início da sessão; instrução:`)).length, 1, log());

    holder.release();
    holder = null;
    const ended = new RegExp(`Pedido que esperava o banco de dados terminou após \\d+ s \\(sessão ${sid}, início da sessão\\)`);
    for (let i = 0; i < 100 && !ended.test(log()); i++) await sleep(100);
    assert.match(log(), ended);
    // Whole, it shows the agenda; failed (its cancelled read), it is gone and
    // the ended-session page starts a new one.
    const later = await s.request('page', 'GET', '/');
    if (later.headers['x-session-expired']) {
      assert.match(log(), /Falha ao criar a sessão/);
      assert.strictEqual(s.cookie, '');
    }
    started = Date.now();
    await s.open();
    console.log(`new session answered after ${firstMs} ms, its next request after ${nextMs} ms; ` +
      `after the holder went on: ${later.headers['x-session-expired'] ? 'started again' : 'whole'} ` +
      `(agenda shown in ${Date.now() - started} ms)`);
  } finally {
    if (holder) holder.release();
    s.close();
    other.close();
    await server.stop();
  }
});

// GET of a sessionless path: status, text and how long it took.
function getTimed(url, path) {
  const started = Date.now();
  return new Promise((resolve) => {
    const req = http.get(new URL(path, url), { agent: false, timeout: 30000 }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text, ms: Date.now() - started }));
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', (e) => resolve({ status: 0, text: String(e), ms: Date.now() - started }));
  });
}

test('the health check answers within 2 s while the engine holds its own read or requests past the limit, 503 with the reason, and 200 once the holder goes on', { skip: behindServer }, async () => {
  const { db, server, cod, s } = await start();
  const log = () => server.log.join('');
  let holder = null;
  const answers = [];
  try {
    await s.open();
    // The check's own read held: answered at its bound, not when the engine lets go.
    holder = await stoppedHolder(db, 'UPDATE CONFIGURACOES SET CODCONF = CODCONF;');
    const own = await getTimed(server.url, '/$/saude');
    answers.push(own);
    assert.strictEqual(own.status, 503, own.text);
    assert.match(own.text, /^indisponível: o banco de dados não respondeu à verificação em 1,5 s/);
    assert.ok(own.ms < 2000, `the check took ${own.ms} ms`);
    holder.release();

    // A receptionist's request held past the limit (2 s): the check's read
    // works, the answer still says the clinic is not served.
    holder = await stoppedHolder(db);
    s.details(cod);  // stays inside the engine
    for (let i = 0; i < 100 && !/cancelada por exceder/.test(log()); i++) await sleep(100);
    await sleep(1100);  // past the last check's shared second
    const held = await getTimed(server.url, '/$/saude');
    answers.push(held);
    assert.strictEqual(held.status, 503, held.text);
    assert.match(held.text, /^indisponível: 1 pedido espera no banco de dados há mais de 2 s/);
    assert.ok(held.ms < 2000, `the check took ${held.ms} ms`);

    holder.release();
    holder = null;
    for (let i = 0; i < 100 && !/terminou após/.test(log()); i++) await sleep(100);
    await sleep(1100);
    const back = await getTimed(server.url, '/$/saude');
    answers.push(back);
    assert.strictEqual(back.status, 200, back.text);
    assert.match(log(), /Verificação de saúde: indisponível: 1 pedido espera no banco de dados|Verificação de saúde: indisponível: o banco de dados não respondeu/);
    console.log(`health answers: ${answers.map((a) => `${a.status} in ${a.ms} ms`).join(', ')}`);
  } finally {
    if (holder) holder.release();
    s.close();
    await server.stop();
  }
});

// The booking dialog's values as typed.
async function bookingValues(page) {
  return page.evaluate(() => ['LKCONVENIO', 'LKTIPO', 'EDVALOR', 'MEMOOBS'].map((id) => document.getElementById(id).value));
}

test('in a real browser, a booking submitted while the session\'s earlier request waits in the engine comes back typed in its open dialog and is saved once the holder goes on', { skip: behindServer }, async () => {
  const db = createDatabase([
    "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, 'CLÍNICA ESPERA')",
    "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '07:00:00', '19:00:00')",
    ...doctorsPlansAndKinds,
    "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, 'ANA DA SILVA')",
    'INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (1, 1, CURRENT_DATE)',
    "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO, VALOR) VALUES (1, 1, 1, '08:00', 'MC', 150)",
    'SET GENERATOR GEN_AGENDAMENTO TO 1',
    'SET GENERATOR GEN_HORASAGENDAMENTO TO 1',
  ]);
  const server = await startServer({ db, env: { CLINIC_DB_WAIT_LIMIT: '2' } });
  // No browser: the server stops anyway, so the test ends instead of hanging.
  const context = await openContext().catch(async (e) => { await server.stop(); throw e; });
  context.setDefaultNavigationTimeout(60000);
  const log = () => server.log.join('');
  let holder = null;
  try {
    const page = await openAgendaPage(context, server.url);
    await page.click('.fc-next-button');
    await page.waitForFunction(() => document.getElementById('calendar').getAttribute('data-lugar') !== '');
    await waitIdle(page);
    await selectSlot(page, '11:00:00');
    await choosePatient(page, 'ana');
    await fillBooking(page, { plan: '1', kind: '2', fee: '150,00', note: 'Retorno com exames; trazer a carteirinha' });
    const typed = await bookingValues(page);

    // The appointment's details asked for (as its click does) while the
    // holder keeps their pages: the page says so at the limit and stays.
    holder = await stoppedHolder(db);
    let started = Date.now();
    await page.evaluate(() => {
      document.getElementById('EDCOD').value = '1';
      IW.AddChangedControl('EDCOD');
      IW.async('BTNMOSTRAAG', 'DoOnAsyncClick');
    });
    await page.waitForFunction(() => !document.getElementById('IW_BUSY') || getComputedStyle(document.getElementById('IW_BUSY')).display === 'none');
    await waitIdle(page);
    const stuckMs = Date.now() - started;
    assert.equal(page.dialogs.length, 1, page.dialogs.join('|'));
    assert.match(page.dialogs[0], /^O banco de dados não respondeu em 2 s\./);

    // The booking saved meanwhile is not done: the page says so and that
    // what was typed is kept.
    started = Date.now();
    await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
    const submitMs = Date.now() - started;
    assert.match(await page.textContent('#motivo'), /A operação anterior ainda está aguardando o banco de dados, e este pedido não foi feito/);
    await page.locator('#digitado').waitFor({ state: 'visible' });
    assert.match(await page.textContent('#digitado'), /O que foi digitado ficou guardado/);
    assert.ok(submitMs < 3000, `the submit was answered after ${submitMs} ms`);

    holder.release();
    holder = null;
    for (let i = 0; i < 100 && !/Pedido que esperava o banco de dados terminou após/.test(log()); i++) await sleep(100);
    assert.match(log(), /Pedido que esperava o banco de dados terminou após \d+ s \(sessão \w+, página Tfprincipal, evento BTNMOSTRAAG/);

    // Back on the agenda: the dialog open again with everything typed; nothing was stored.
    await Promise.all([page.waitForNavigation(), page.click('#voltar')]);
    await waitIdle(page);
    await waitCalendarReady(page);
    await page.waitForFunction(() => /(^|\s)in(\s|$)/.test(document.getElementById('cadagenda').className));
    assert.deepEqual(await bookingValues(page), typed);
    assert.equal(query(db, 'SELECT COUNT(*) AS N FROM HORASAGENDAMENTO')[0].N, '1');
    // The page drawn there told how the details that waited ended, as the log says.
    assert.equal(page.dialogs.length, 2, page.dialogs.join('|'));
    assert.match(page.dialogs[1], /terminou após.*; ele foi concluído/.test(log())
      ? /^A operação que aguardava o banco de dados terminou após \d+ s e foi concluída\. Confira a agenda\.$/
      : /^A operação que aguardava o banco de dados terminou após \d+ s sem ser concluída\. Confira a agenda antes de repeti-la\.$/);

    // Saved from there, once.
    await Promise.all([page.waitForNavigation(), page.click('#salvar-agenda')]);
    await waitIdle(page);
    await waitCalendarReady(page);
    const rows = query(db, 'SELECT H.CODPACIENTE, H.HORA, H.VALOR, H.CODCONVENIO, H.CODTIPOATENDIMENTO FROM HORASAGENDAMENTO H WHERE H.CODHORAAGENDAMENTO > 1');
    assert.equal(rows.length, 1, `${page.dialogs.join('|')}\n${log()}`);
    assert.match(rows[0].HORA, /^11:00:00/);
    assert.equal(Number(rows[0].VALOR), 150);
    assert.equal(rows[0].CODCONVENIO, '1');
    assert.equal(rows[0].CODTIPOATENDIMENTO, '2');
    assert.equal(page.dialogs.length, 2, page.dialogs.join('|'));
    console.log(`details answered as stuck after ${stuckMs} ms; the booking answered as not done after ${submitMs} ms`);
  } finally {
    if (holder) holder.release();
    await context.browser().close();
    await server.stop();
  }
});
