// Browser test of "Enviar para a impressora" with a real printer: a private
// CUPS (scripts/private-cups.sh: own configuration and folders, a free port)
// with a cups-pdf printer as its default, the real printing program pointed
// at it through CUPS_SERVER. The receptionist clicks send, sees "Ficha
// enviada para a impressora <name>", and the printed PDF appears in the
// printer's output folder with the patient's name in it. Then, with no
// printer, the message says plainly that the sheet stayed in the spool.
// Those two are skipped, saying why, only where CUPS cannot run here.
// Without CUPS: the sheet shown in the "Imprimir" window is served only to
// the session that printed it and goes when that session ends (an old one
// left behind goes at the server's start); and the
// printing program the real server starts (a slow stand-in here) holds only
// descriptors 0-2 and the environment it uses, while the receptionist is
// told what failed. The day sheet goes the same way from its "Imprimir"
// window ("Enviar para a impressora" in the window's title bar). Two
// sessions that print the same appointment each keep their sheet.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');

const repo = path.resolve(__dirname, '..', '..');
const appCopy = require('./support/app_copy')('printing-app-');
const cupsDir = fs.mkdtempSync(path.join(os.tmpdir(), 'printing-cups-'));
const cupsScript = path.join(repo, 'scripts', 'private-cups.sh');
process.on('exit', () => {
  spawnSync('bash', [cupsScript, 'stop', cupsDir], {timeout: 15000});
  fs.rmSync(cupsDir, {recursive: true, force: true});
});

const {createDatabase, startServer, launchBrowser, freePort, statusInAnotherSession} =
    require('./support/clinic');

const fixture = [
  'INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, \'CLÍNICA TESTE IMPRESSÃO\')',
  'INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, \'00:00:00\', \'23:59:00\')',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, \'DR. ANTÔNIO TESTE\', 30, 150.00)',
  'INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, \'JOANA IMPRESSA DOS SANTOS\')',
  'INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (50, 1, CURRENT_DATE)',
  'INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO, VALOR) VALUES (501, 50, 1, \'16:00\', \'MC\', 150)',
];

let cups = null;  // { CUPS_SERVER, PDF_OUT, PRINTER } when the private CUPS runs
let skipReason = '';
let db;
let browser;

before(async () => {
  db = createDatabase(fixture);
  const port = String(await freePort());
  const r =
      spawnSync('bash', [cupsScript, 'start', cupsDir, port], {encoding: 'utf8', timeout: 40000});
  if (r.status !== 0) {
    skipReason = `o CUPS não pode rodar aqui: ${(r.stderr || r.error || '').toString().trim()}`;
    return;
  }
  cups = Object.fromEntries(
      r.stdout.trim().split('\n').map((l) => l.split('=')).map(([k, ...v]) => [k, v.join('=')]));
});

after(async () => {
  if (browser) await browser.close();
});

// A fresh browser context on the agenda of `server`, with the appointment's
// details dialog open.
async function openAppointment(server) {
  if (!browser) browser = await launchBrowser();
  const context = await browser.newContext({viewport: {width: 1366, height: 900}});
  context.setDefaultTimeout(60000);
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('#calendar .fc-view');
  await page.locator('.fc-event', {hasText: 'JOANA IMPRESSA'}).first().dblclick();
  await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
  return {context, page};
}

// Clicks send in the open details dialog; resolves with the SweetAlert's text.
async function clickSend(page) {
  await page.click('#enviar-impressora');
  const alert = page.locator('.sweet-alert.visible p').first();
  await alert.waitFor({state: 'visible'});
  return (await alert.textContent()).trim();
}

// Opens the agenda in a fresh browser page of a server with `env`, opens
// the appointment and clicks send; resolves with the SweetAlert's text.
async function sendFromAgenda(env) {
  const server = await startServer({db, env});
  try {
    const {context, page} = await openAppointment(server);
    const text = await clickSend(page);
    await context.close();
    return text;
  } finally {
    await server.stop();
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function pdfText(file) {
  const r = spawnSync('pdftotext', [file, '-'], {encoding: 'utf8', timeout: 30000});
  return r.stdout || '';
}

test(
    'send to printer: the CUPS PDF printer prints the sheet and the receptionist is told',
    async (t) => {
      if (!cups) return t.skip(skipReason);
      const text = await sendFromAgenda({CUPS_SERVER: cups.CUPS_SERVER});
      assert.equal(text, `Ficha enviada para a impressora ${cups.PRINTER}`);
      // The printer's output appears within a bounded time.
      let printed = [];
      for (let i = 0; i < 300 && printed.length === 0; i++) {
        printed = fs.readdirSync(cups.PDF_OUT).filter((f) => f.endsWith('.pdf'));
        if (printed.length === 0) await new Promise((r) => setTimeout(r, 100));
      }
      assert.equal(printed.length, 1, 'nothing came out of the PDF printer');
      const out = path.join(cups.PDF_OUT, printed[0]);
      let content = '';
      for (let i = 0; i < 50 && !content.includes('JOANA IMPRESSA DOS SANTOS'); i++) {
        content = pdfText(out);
        if (!content.includes('JOANA IMPRESSA DOS SANTOS'))
          await new Promise((r) => setTimeout(r, 100));
      }
      assert.match(content, /JOANA IMPRESSA DOS SANTOS/);
      // Printed: nothing left in the spool.
      const spool = path.join(appCopy, 'spool');
      assert.deepEqual(fs.existsSync(spool) ? fs.readdirSync(spool) : [], []);
    });

test('send to printer: with no printer the message says the sheet stayed in the spool', async (t) => {
  if (!cups) return t.skip(skipReason);
  // A CUPS address where nothing listens: no default printer to be found.
  const text = await sendFromAgenda({CUPS_SERVER: '127.0.0.1:1'});
  assert.match(
      text,
      /^Nenhuma impressora configurada: a ficha NÃO foi impressa e ficou na fila de impressão/);
  assert.doesNotMatch(text, /Ficha enviada/);
  const spool = path.join(appCopy, 'spool');
  assert.equal(fs.readdirSync(spool).filter((f) => f.startsWith('consulta-501-')).length, 1);
});

// The day list of `server` in a fresh page, today's day sheet of doctor 1
// shown in the "Imprimir" window; clicks its "Enviar para a impressora" and
// resolves with the SweetAlert's text.
async function sendDaySheet(server) {
  if (!browser) browser = await launchBrowser();
  const context = await browser.newContext({viewport: {width: 1366, height: 900}});
  context.setDefaultTimeout(60000);
  try {
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector('#calendar .fc-view');
    await Promise.all([page.waitForNavigation({waitUntil: 'load'}), page.click('#menu-agenda-dia')]);
    await page.waitForSelector('#BTNFOLHADIA');
    await page.click('#BTNFOLHADIA');
    await page.locator('#IWMODALWINDOW1 iframe').waitFor();
    assert.equal(
        (await page.textContent('#IWMODALWINDOW1_ACTION')).trim(), 'Enviar para a impressora');
    await page.click('#IWMODALWINDOW1_ACTION');
    const alert = page.locator('.sweet-alert.visible p').first();
    await alert.waitFor({state: 'visible'});
    // The window stays open under the answer.
    assert.ok(await page.locator('#IWMODALWINDOW1 iframe').isVisible());
    return (await alert.textContent()).trim();
  } finally {
    await context.close();
  }
}

test('day sheet to the printer: from the "Imprimir" window to the CUPS PDF printer, the desk told', async (t) => {
  if (!cups) return t.skip(skipReason);
  const before = new Set(fs.readdirSync(cups.PDF_OUT));
  const server = await startServer({db, env: {CUPS_SERVER: cups.CUPS_SERVER}});
  let text;
  try {
    text = await sendDaySheet(server);
  } finally {
    await server.stop();
  }
  assert.equal(text, `Folha do dia enviada para a impressora ${cups.PRINTER}`);
  let printed = [];
  for (let i = 0; i < 300 && printed.length === 0; i++) {
    printed = fs.readdirSync(cups.PDF_OUT).filter((f) => f.endsWith('.pdf') && !before.has(f));
    if (printed.length === 0) await sleep(100);
  }
  assert.equal(printed.length, 1, 'nothing came out of the PDF printer');
  let content = '';
  for (let i = 0; i < 50 && !content.includes('JOANA IMPRESSA DOS SANTOS'); i++) {
    content = pdfText(path.join(cups.PDF_OUT, printed[0]));
    if (!content.includes('JOANA IMPRESSA DOS SANTOS')) await sleep(100);
  }
  assert.match(content, /Agenda do dia \d{2}\/\d{2}\/\d{4} \(.+\) - DR\. ANTÔNIO TESTE/);
  for (const part of ['16:00', 'JOANA IMPRESSA DOS SANTOS', 'Marcada']) assert.ok(content.includes(part), part);
  const spool = path.join(appCopy, 'spool');
  assert.deepEqual(
      fs.existsSync(spool) ? fs.readdirSync(spool).filter((f) => f.startsWith('dia-')) : [], []);
});

test('day sheet to the printer: with no printer the message says it stayed in the spool', async (t) => {
  if (!cups) return t.skip(skipReason);
  const server = await startServer({db, env: {CUPS_SERVER: '127.0.0.1:1'}});
  let text;
  try {
    text = await sendDaySheet(server);
  } finally {
    await server.stop();
  }
  assert.match(
      text,
      /^Nenhuma impressora configurada: a folha do dia NÃO foi impressa e ficou na fila de impressão/);
  const spool = path.join(appCopy, 'spool');
  assert.equal(fs.readdirSync(spool).filter((f) => /^dia-\d{4}-\d{2}-\d{2}-1-/.test(f)).length, 1);
});

test('a shown sheet is served only to the session that printed it and goes when it ends', async () => {
  // A sheet left from an earlier run, two hours old: removed at start-up.
  const left = path.join(appCopy, 'wwwroot', 'pdf', 'consulta-999.pdf');
  fs.writeFileSync(left, '%PDF- de ontem');
  const twoHoursAgo = new Date(Date.now() - 2 * 3600 * 1000);
  fs.utimesSync(left, twoHoursAgo, twoHoursAgo);
  // A short session time, so the ended session is reaped within the test.
  const server = await startServer({db, env: {CLINIC_SESSION_TIMEOUT_SECONDS: '15'}});
  try {
    assert.equal(fs.existsSync(left), false, 'an old sheet stayed after the start');
    assert.ok(fs.existsSync(path.join(appCopy, 'wwwroot', 'pdf', '404.pdf')));
    const {context, page} = await openAppointment(server);
    await page.click('#imprimir-ficha');
    await page.locator('#IWMODALWINDOW1 iframe').waitFor();
    assert.equal(await page.getAttribute('#IWMODALWINDOW1 iframe', 'src'), '/pdf/consulta-501.pdf');
    const address = new URL('/pdf/consulta-501.pdf', server.url).href;
    const sheet = path.join(appCopy, 'wwwroot', 'pdf', 'consulta-501.pdf');
    assert.ok(fs.existsSync(sheet));

    const mine = await page.request.get(address);
    assert.equal(mine.status(), 200);
    assert.equal((await mine.body()).subarray(0, 5).toString(), '%PDF-');
    // No cookie, another session, a made-up cookie: as if it did not exist.
    const anonymous = await fetch(address);
    assert.equal(anonymous.status, 404);
    const forged = await fetch(address, {headers: {cookie: 'SID=0123456789abcdef0123456789abcdef'}});
    assert.equal(forged.status, 404);
    assert.equal(await statusInAnotherSession(browser, server.url, address), 404);
    // The seed's "sheet not available" stays public.
    assert.equal((await fetch(new URL('/pdf/404.pdf', server.url).href)).status, 200);

    // The page is closed: its session times out and the sheet is removed.
    await context.close();
    for (let i = 0; i < 600 && fs.existsSync(sheet); i++) await sleep(100);
    assert.equal(fs.existsSync(sheet), false, 'the ended session\'s sheet stayed');
  } finally {
    await server.stop();
  }
});

test('two sessions print the same appointment: each keeps its own sheet', async () => {
  const server = await startServer({db});
  try {
    const desks = [await openAppointment(server), await openAppointment(server)];
    const address = new URL('/pdf/consulta-501.pdf', server.url).href;
    for (const {page} of desks) {
      await page.click('#imprimir-ficha');
      await page.locator('#IWMODALWINDOW1 iframe').waitFor();
      assert.equal(await page.getAttribute('#IWMODALWINDOW1 iframe', 'src'), '/pdf/consulta-501.pdf');
    }
    // The first desk's sheet still answers after the second printed it.
    for (const [i, {page}] of desks.entries()) {
      const r = await page.request.get(address);
      assert.equal(r.status(), 200, `desk ${i + 1}`);
      assert.equal((await r.body()).subarray(0, 5).toString(), '%PDF-');
    }
    assert.equal((await fetch(address)).status, 404);
    for (const {context} of desks) await context.close();
  } finally {
    await server.stop();
  }
});

test('the printing program of the real server holds only descriptors 0-2 and what it uses; the failure is shown', async () => {
  const spool = fs.mkdtempSync(path.join(os.tmpdir(), 'printing-spool-'));
  const hold = path.join(spool, 'hold');
  fs.writeFileSync(hold, '');
  const standIn = path.join(process.env.BUILD_DIR || path.join(repo, 'build'), 'tests', 'slow-printer');
  const server = await startServer({
    db,
    env: {
      CLINIC_PRINTER_PROGRAM: standIn,
      CLINIC_PRINT_SPOOL: spool,
      CLINIC_DB_PASSWORD: 'segredo-do-servidor',
      OUTRA_COISA_DO_SERVIDOR: 'x',
    },
  });
  try {
    const {context, page} = await openAppointment(server);
    const answer = clickSend(page);
    const pidFile = path.join(spool, 'pid');
    for (let i = 0; i < 600 && !fs.existsSync(pidFile); i++) await sleep(50);
    const pid = fs.readFileSync(pidFile, 'utf8').trim();
    assert.match(pid, /^\d+$/);
    let fds;
    let environ;
    try {
      // The server holds its listening socket, clients' connections, the
      // database and lock files: none of them reaches the child.
      fds = fs.readdirSync(`/proc/${pid}/fd`).sort();
      environ = fs.readFileSync(`/proc/${pid}/environ`, 'utf8');
    } finally {
      fs.rmSync(hold, {force: true});
    }
    assert.ok(fs.readdirSync(`/proc/${server.process.pid}/fd`).length > 5);
    assert.deepEqual(fds, ['0', '1', '2']);
    const names = environ.split('\0').filter(Boolean).map((e) => e.slice(0, e.indexOf('=')));
    const allowed = new Set([
      'CLINIC_DB', 'CLINIC_DB_USER', 'CLINIC_PRINT_SPOOL', 'CLINIC_PRINT_SPOOL_DAYS', 'PATH', 'HOME',
      'LANG', 'LC_ALL', 'TZ', 'TMPDIR', 'FIREBIRD', 'FIREBIRD_TMP', 'FIREBIRD_LOCK',
      'FONTCONFIG_FILE', 'FONTCONFIG_PATH', 'CUPS_SERVER',
    ]);
    assert.deepEqual(names.filter((n) => !allowed.has(n)), []);
    assert.ok(names.includes('CLINIC_DB'));
    assert.doesNotMatch(environ, /segredo/);
    // The password reaches it on its input only.
    assert.equal(fs.readFileSync(path.join(spool, 'password'), 'utf8'), 'segredo-do-servidor');
    // The stand-in fails this slot: the receptionist reads why.
    assert.equal(await answer, 'Não foi possível imprimir a ficha: sem papel');
    assert.ok(await page.locator('.sweet-alert.visible .sa-icon.sa-error').isVisible());
    await context.close();
  } finally {
    await server.stop();
    fs.rmSync(spool, {recursive: true, force: true});
  }
});
