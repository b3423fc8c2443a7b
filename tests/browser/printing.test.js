// Browser test of "Enviar para a impressora" with a real printer: a private
// CUPS (scripts/private-cups.sh: own configuration and folders, a free port)
// with a cups-pdf printer as its default, the real printing program pointed
// at it through CUPS_SERVER. The receptionist clicks send, sees "Ficha
// enviada para a impressora <name>", and the printed PDF appears in the
// printer's output folder with the patient's name in it. Then, with no
// printer, the message says plainly that the sheet stayed in the spool.
// Skipped, saying why, only where CUPS cannot run here.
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

const {createDatabase, startServer, launchBrowser, freePort} = require('./support/clinic');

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
  const port = String(await freePort());
  const r =
      spawnSync('bash', [cupsScript, 'start', cupsDir, port], {encoding: 'utf8', timeout: 40000});
  if (r.status !== 0) {
    skipReason = `o CUPS não pode rodar aqui: ${(r.stderr || r.error || '').toString().trim()}`;
    return;
  }
  cups = Object.fromEntries(
      r.stdout.trim().split('\n').map((l) => l.split('=')).map(([k, ...v]) => [k, v.join('=')]));
  db = createDatabase(fixture);
});

after(async () => {
  if (browser) await browser.close();
});

// Opens the agenda in a fresh browser page of a server with `env`, opens
// the appointment and clicks send; resolves with the SweetAlert's text.
async function sendFromAgenda(env) {
  const server = await startServer({db, env});
  try {
    if (!browser) browser = await launchBrowser();
    const context = await browser.newContext({viewport: {width: 1366, height: 900}});
    context.setDefaultTimeout(60000);
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector('#calendar .fc-view');
    await page.locator('.fc-event', {hasText: 'JOANA IMPRESSA'}).first().dblclick();
    await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
    await page.click('#enviar-impressora');
    const alert = page.locator('.sweet-alert.visible p').first();
    await alert.waitFor({state: 'visible'});
    const text = (await alert.textContent()).trim();
    await context.close();
    return text;
  } finally {
    await server.stop();
  }
}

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
