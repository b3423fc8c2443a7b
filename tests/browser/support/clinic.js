// Test support for browser tests of the clinic application: a fresh Firebird
// database per test file, the real agenda-server on a free loopback port, and
// headless Debian chromium driven by playwright-core.
//
//   const { createDatabase, query, startServer, launchBrowser } = require('./support/clinic');
//   const db = createDatabase(['INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO) VALUES (1, \'DR A\', 30)']);
//   const server = await startServer({ db });
//   const browser = await launchBrowser();   // or: const context = await openContext();
//   const page = await browser.newPage();  await page.goto(server.url);
//   const rows = query(db, 'SELECT * FROM HORASAGENDAMENTO');  // [{CODHORAAGENDAMENTO: '1', ...}]
//   await server.stop(); await browser.close();
//
// APP_DIR names the application folder (CTest sets it); the default is
// build/app of this checkout. With CLINIC_TEST_TLS_PROXY naming
// tests/packaging/tls_proxy.sh, each server is reached through the packaged
// nginx site over HTTPS (server.url is then https://localhost:<port>/, the
// server runs with CLINIC_HTTPS=1, and the browser takes the test's
// self-signed certificate).
'use strict';

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const repo = path.resolve(__dirname, '..', '..', '..');
const appDir = process.env.APP_DIR || path.join(repo, 'build', 'app');
const firebirdRoot = path.join(appDir, 'firebird');

function fbEnv(extra = {}) {
  return { ...process.env, FIREBIRD: firebirdRoot, ...extra };
}

// A temporary folder removed when the process exits.
function tempDir(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Runs SQL statements (each without its final ';') through isql-fb on the
// embedded database, then commits. Throws with isql's output on failure.
function execSql(db, statements) {
  if (!statements.length) return;
  const script = statements.map((s) => s.trim().replace(/;\s*$/, '') + ';').join('\n') + '\nCOMMIT;\n';
  const r = spawnSync('isql-fb', ['-q', '-b', '-ch', 'UTF8', '-user', 'SYSDBA', db], {
    input: script, env: fbEnv(), encoding: 'utf8',
  });
  if (r.status !== 0) throw new Error(`isql-fb failed (${r.status}): ${r.stdout}\n${r.stderr}`);
}

// A new clinic database from the schema (mode '--empty', '--demo' or
// '--bench'), then the given fixture statements. Returns its path, or
// "localhost/<port>:<path>" under scripts/firebird-private-server.sh
// (CLINIC_TEST_FB_SERVER), where the file is opened through that server.
// The clinic works every day of the week (so a test books any day ahead
// whatever today is) unless `closedDays` keeps the settings' own days.
function createDatabase(statements = [], mode = '--empty', {closedDays = false} = {}) {
  const file = path.join(tempDir('clinic-db-'), 'test.fdb');
  const server = process.env.CLINIC_TEST_FB_SERVER;
  const db = server ? `${server}:${file}` : file;
  const r = spawnSync(path.join(appDir, 'clinic-setup'), [mode, db], { env: fbEnv(), encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`clinic-setup failed: ${r.stdout}\n${r.stderr}`);
  execSql(db, statements);
  if (!closedDays) execSql(db, ["UPDATE CONFIGURACOES SET DIASATENDIMENTO = '1111111'"]);
  return db;
}

const isqlArgs = (db) => ['-q', '-ch', 'UTF8', '-user', 'SYSDBA', db];
const listing = (sql) => `SET LIST ON;\n${sql.replace(/;\s*$/, '')};\n`;

// Rows of a SELECT as objects of column -> text (null for <null>).
function query(db, sql) {
  const r = spawnSync('isql-fb', isqlArgs(db), {
    input: listing(sql), env: fbEnv(), encoding: 'utf8',
    // A load run of minutes stores far more rows than the default 1 MB of output.
    maxBuffer: 512 * 1024 * 1024,
  });
  return queryRows(r.status, r.stdout, r.stderr);
}

// The same in an isql of its own, the caller going on meanwhile (an
// operator's query beside running sessions); one still running after
// `timeoutMs` is killed and rejects.
function queryAsync(db, sql, timeoutMs) {
  return new Promise((resolve, reject) => {
    const child = spawn('isql-fb', isqlArgs(db), { env: fbEnv(), stdio: ['pipe', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      if (signal) return reject(new Error(`query killed after ${timeoutMs} ms`));
      try { resolve(queryRows(status, out, err)); } catch (e) { reject(e); }
    });
    child.stdin.end(listing(sql));
  });
}

function queryRows(status, stdout, stderr) {
  if (status !== 0 || /Statement failed|SQLSTATE/.test(stderr)) {
    throw new Error(`query failed: ${stdout}\n${stderr}`);
  }
  const rows = [];
  for (const block of stdout.split(/\n\s*\n/)) {
    const row = {};
    let any = false;
    for (const line of block.split('\n')) {
      const m = /^(\S+)\s+(.*)$/.exec(line);
      if (!m) continue;
      row[m[1]] = m[2] === '<null>' ? null : m[2].replace(/\s+$/, '');
      any = true;
    }
    if (any) rows.push(row);
  }
  return rows;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Starts agenda-server on the database; resolves once it answers. `app`
// names another application folder holding an agenda-server (a copy).
async function startServer({ db, env = {}, app = appDir } = {}) {
  const proxy = process.env.CLINIC_TEST_TLS_PROXY;
  if (proxy) env = { CLINIC_HTTPS: '1', ...env };
  const port = await freePort();
  const log = [];
  const child = spawn(path.join(app, 'agenda-server'), [], {
    env: fbEnv({ CLINIC_DB: db, CLINIC_PORT: String(port), CLINIC_ADDRESS: '127.0.0.1', ...env }),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stdout.on('data', (d) => log.push(d.toString()));
  child.stderr.on('data', (d) => log.push(d.toString()));
  let url = `http://127.0.0.1:${port}/`;
  const deadline = Date.now() + 20000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`agenda-server exited: ${log.join('')}`);
    const up = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => { s.end(); resolve(true); });
      s.on('error', () => resolve(false));
    });
    if (up) break;
    if (Date.now() > deadline) { child.kill('SIGKILL'); throw new Error(`agenda-server did not start: ${log.join('')}`); }
    await new Promise((r) => setTimeout(r, 100));
  }
  let proxyDir = null;
  if (proxy) {
    proxyDir = tempDir('agenda-tls-');  // the script opens it to nginx's workers
    const r = spawnSync('bash', [proxy, 'start', String(port), proxyDir], { encoding: 'utf8' });
    if (r.status !== 0) {
      child.kill('SIGKILL');
      throw new Error(`the TLS proxy did not start: ${r.stdout}${r.stderr}`);
    }
    url = r.stdout.trim().split('\n')[0];
    if (!url.startsWith('https://')) throw new Error(`the TLS proxy gave no HTTPS address: ${r.stdout}`);
  }
  return {
    url,
    port,
    log,
    process: child,
    async stop() {
      if (proxyDir) {
        const r = spawnSync('bash', [proxy, 'stop', proxyDir], { encoding: 'utf8' });
        proxyDir = null;
        if (r.status !== 0) throw new Error(`the TLS proxy did not stop: ${r.stdout}${r.stderr}`);
      }
      if (child.exitCode !== null) return;
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
      await exited;
      clearTimeout(timer);
    },
  };
}

async function launchBrowser() {
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      // The TLS proxy's certificate is the test's own, self-signed.
      ...(process.env.CLINIC_TEST_TLS_PROXY ? ['--ignore-certificate-errors'] : [])],
  });
}

// A browser context in a new headless chromium: its pages share cookies like
// the tabs of one browser, and waits allow for a busy build machine. Closing
// it is context.browser().close().
async function openContext({ viewport = { width: 1366, height: 900 } } = {}) {
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport });
  context.setDefaultTimeout(60000);
  return context;
}

// The HTTP status a new browser session of `browser` (its own cookie, after
// opening `serverUrl`) gets for `address`: what another receptionist sees.
async function statusInAnotherSession(browser, serverUrl, address) {
  const other = await browser.newContext();
  try {
    const page = await other.newPage();
    await page.goto(serverUrl);
    return (await page.request.get(address)).status();
  } finally {
    await other.close();
  }
}

// Closes what a test file opened: the browser of its context, its server.
async function closeAll({ context, server }) {
  if (context) await context.browser().close();
  if (server) await server.stop();
}

module.exports = {
  closeAll,
  openContext,
  appDir,
  createDatabase,
  execSql,
  query,
  queryAsync,
  startServer,
  launchBrowser,
  tempDir,
  freePort,
  statusInAnotherSession
};
