#!/usr/bin/env node
// The load tool: N receptionists (separate sessions) booking, searching,
// opening details and printing against a real agenda-server for a set time;
// then the database is checked against every acknowledged booking
// (verify.js). Prints one JSON report: requests/s, p50/p95/p99 per event
// kind, answers by status, the server's RSS and descriptors over time, and
// the check's counts. Exits 1 when the check fails or any answer was a 5xx
// or missing.
//
//   node bench/load/load.js --sessions 20 --seconds 20
//   node bench/load/load.js --sessions 200 --seconds 120 --attachments
//
// Without --url it makes a demo database and starts build/app/agenda-server
// (APP_DIR overrides) on a free port; with --url and --db it loads a running
// server. --attachments counts the database attachments every 5 s through a
// monitoring query (off by default: such queries are heavy on a busy engine);
// --monitor-every S runs it every S seconds instead. --think S gives each
// receptionist a pause of S seconds on average between two actions (a
// receptionist's pace; without it every session acts as fast as answers come,
// which measures throughput, not the wait a receptionist sees).
// --max-bookings N stops booking after N bookings (the agenda page is opened
// again instead): the data, and so every calendar the pages draw, then stays
// the same size, which tells memory that follows the data from a leak.
// --doctors N gives the demo database N doctors in all (the bookings are
// shared out among them). The report's
// longestPauseSeconds is the longest time in which no page was drawn and no
// booking stored (a stalled server: answers that refuse at once, such as the
// 503 of a session whose earlier request waits, are not work); --capture DIR
// keeps the engine's lock print, the server's thread stacks and its log there
// when that lasted 15 s. The monitoring query runs from the start, in a
// process of its own as an operator's isql does, one after the other.
// The module's runLoad is also used by the reliability tests.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { appDir, createDatabase, execSql, query, queryAsync, startServer } = require('../../tests/browser/support/clinic');
const { Session } = require('./session');
const { Stats } = require('./stats');
const { verify } = require('./verify');

const pad = (n) => String(n).padStart(2, '0');
const brDate = (d) => `${pad(d.getDate())}/${pad(d.getMonth() + 1)}/${d.getFullYear()}`;
const keyDate = (d) => `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.${d.getFullYear()}`;

// What the sessions work with, read from the database before the run.
function fixture(db) {
  const codes = (sql, col) => query(db, sql).map((r) => Number(r[col]));
  return {
    doctors: codes('SELECT CODMEDICO FROM MEDICOS ORDER BY CODMEDICO', 'CODMEDICO'),
    patients: codes('SELECT FIRST 200 CODPACIENTE FROM PACIENTES ORDER BY CODPACIENTE', 'CODPACIENTE'),
    slots: codes('SELECT FIRST 100 CODHORAAGENDAMENTO FROM HORASAGENDAMENTO ORDER BY 1', 'CODHORAAGENDAMENTO'),
  };
}

function readProc(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const rss = Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
    return { rssMb: +(rss / 1024).toFixed(1), fds: fs.readdirSync(`/proc/${pid}/fd`).length };
  } catch (e) {
    return null;
  }
}

// Runs the load. `server()` gives the current { url, pid } (it may change when
// a test restarts the server). Resolves { stats, acknowledged, inFlight,
// samples, fromDate, seconds }. `stop` (a promise) ends the run early.
async function runLoad({ server, db, sessions, seconds, attachments = false, monitorMs = 5000, sampleMs = 1000,
  thinkMs = 0, maxBookings = Infinity, onTick, fx = fixture(db) }) {
  if (!fx.doctors.length || !fx.patients.length) throw new Error('the database has no doctors or patients');
  const stats = new Stats();
  const acknowledged = new Set();
  const inFlight = new Set();
  // Far-future days: the fixture's own appointments stay out of the check.
  const fromDate = new Date();
  fromDate.setHours(0, 0, 0, 0);
  fromDate.setDate(fromDate.getDate() + 400);
  // Booking counter; each booking gets its own doctor, day and hour (an hour
  // apart, more than any doctor's slot: no booking overlaps another, which
  // the agenda would hold back as an overbooking to confirm).
  let next = 0;
  const nextBooking = () => {
    const k = next++;
    const doctor = fx.doctors[k % fx.doctors.length];
    const j = Math.floor(k / fx.doctors.length);
    const day = new Date(fromDate);
    day.setDate(day.getDate() + Math.floor(j / 24));
    const minutes = (j % 24) * 60;
    const hora = `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}`;
    const paciente = fx.patients[k % fx.patients.length];
    return { medico: doctor, paciente, data: brDate(day), hora, key: `${doctor}|${keyDate(day)}|${hora}|${paciente}` };
  };
  const pick = (list) => list[Math.floor(Math.random() * list.length)];
  const searches = ['ana', 'silva', 'maria', 'jose', 'costa', 'pereira'];

  const started = Date.now();
  const deadline = started + seconds * 1000;
  const samples = [];
  // The longest time with no work done (no page drawn, no booking stored).
  let lastDone = 0;
  let lastProgress = started;
  let longestPauseMs = 0;
  // Behind a private Firebird server (scripts/firebird-private-server.sh) the
  // engine's memory is that server's: sampled beside ours as engineRssMb.
  const sample = () => {
    const s = { t: Math.round((Date.now() - started) / 1000), ...(readProc(server().pid) || {}) };
    const pid = enginePid();
    const engine = pid && readProc(pid);
    if (engine) s.engineRssMb = engine.rssMb;
    const now = Date.now();
    if (stats.done !== lastDone) {
      lastDone = stats.done;
      lastProgress = now;
    }
    longestPauseMs = Math.max(longestPauseMs, now - lastProgress);
    samples.push(s);
    if (onTick) onTick(s, stats);
  };
  sample();
  const sampler = setInterval(sample, sampleMs);
  const attachmentSamples = [];
  // The operator's monitoring query from the start, every monitorMs (the next
  // one starts when the last has ended and its time has come), in an isql of
  // its own: the sessions go on while it runs, and one that hangs is killed
  // after a minute and counted as failed.
  const monitoring = attachments ? (async () => {
    while (Date.now() < deadline) {
      const at = Date.now();
      const t = Math.round((at - started) / 1000);
      try {
        const n = (await queryAsync(db, 'SELECT COUNT(*) AS N FROM MON$ATTACHMENTS', 60000))[0].N;
        attachmentSamples.push({ t, attachments: Number(n), ms: Date.now() - at });
      } catch (e) {
        attachmentSamples.push({ t, error: String(e.message).slice(0, 80), ms: Date.now() - at });
      }
      const wait = Math.min(at + monitorMs, deadline) - Date.now();
      if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    }
  })() : Promise.resolve();

  async function receptionist() {
    let s = null;
    // Paced receptionists arrive over one think time, not all at once.
    if (thinkMs) await new Promise((r) => setTimeout(r, thinkMs * Math.random()));
    while (Date.now() < deadline) {
      try {
        if (!s) {
          s = new Session(server().url, stats);
          await s.open();
        }
        const r = Math.random();
        const lost = s.lost;
        if (r < 0.5 && next >= maxBookings) {
          // Past the cap the data stays as it is: the agenda page again instead.
          await s.open();
        } else if (r < 0.5) {
          const b = nextBooking();
          // A booking whose answer was lost may have been stored anyway.
          inFlight.add(b.key);
          if (await s.book(b)) {
            acknowledged.add(b.key);
            stats.worked();
          }
          if (acknowledged.has(b.key) || s.lost === lost) inFlight.delete(b.key);
        } else if (r < 0.7) {
          await s.details(pick(fx.slots.length ? fx.slots : [0]));
        } else if (r < 0.9) {
          await s.search(pick(searches));
        } else if (fx.slots.length) {
          await s.print(pick(fx.slots));
        }
        if (s.lost !== lost) throw new Error('no answer');
        // A receptionist's pace: between half and one and a half times the
        // think time between two actions (none: as fast as answers come).
        // Never past the end of the run: a silence there is not the server's.
        const think = Math.min(thinkMs * (0.5 + Math.random()), deadline - Date.now());
        if (think > 0) await new Promise((r) => setTimeout(r, think));
      } catch (e) {
        // No answer or no page (server gone, session ended): a new browser
        // session after a short pause, as a receptionist would.
        if (s) s.close();
        s = null;
        await new Promise((r) => setTimeout(r, 200));
      }
    }
    if (s) s.close();
  }
  await Promise.all([...Array.from({ length: sessions }, receptionist), monitoring]);
  clearInterval(sampler);
  sample();
  return { stats, acknowledged, inFlight, samples, attachmentSamples, fromDate,
    longestPauseSeconds: +(longestPauseMs / 1000).toFixed(1), seconds: (Date.now() - started) / 1000 };
}

function report(run, check, extra = {}) {
  const summary = run.stats.summary();
  return {
    ...extra,
    seconds: +run.seconds.toFixed(1),
    requestsPerSecond: +(summary.requests / run.seconds).toFixed(1),
    bookingsPerSecond: +(run.acknowledged.size / run.seconds).toFixed(1),
    longestPauseSeconds: run.longestPauseSeconds,
    ...summary,
    failures: run.stats.failures(),
    samples: run.samples,
    attachments: run.attachmentSamples,
    check,
  };
}

// The server's session and connection caps raised for a run of `sessions`
// receptionists who all come from this machine's one address (each session
// keeps one connection, and the monitoring and first loads open more).
function sessionCaps(sessions) {
  const cap = String(Math.max(200, sessions + 20));
  return { CLINIC_MAX_SESSIONS: cap, CLINIC_MAX_SESSIONS_PER_ADDRESS: cap,
           CLINIC_MAX_CONNECTIONS_PER_ADDRESS: String(Math.max(64, 2 * sessions + 64)) };
}

// The pid of the private Firebird server the run goes through
// (scripts/firebird-private-server.sh), or null when the engine is embedded.
function enginePid() {
  const control = process.env.CLINIC_TEST_FB_CONTROL;
  if (!control) return null;
  try {
    return Number(fs.readFileSync(path.join(path.dirname(control), 'server.pid'), 'utf8'));
  } catch (e) {
    return null;
  }
}

// Keeps what tells a stall's cause: the engine's lock print (the private
// server's lock folder when there is one), the threads' stacks of each pid
// and the server's log so far.
function captureStall(folder, db, pids, log) {
  const { spawnSync } = require('node:child_process');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'server.log'), log.join(''));
  const file = db.includes(':') ? db.slice(db.lastIndexOf(':') + 1) : db;
  const control = process.env.CLINIC_TEST_FB_CONTROL;
  const env = { ...process.env, FIREBIRD: path.join(appDir, 'firebird') };
  if (control) env.FIREBIRD_LOCK = path.join(path.dirname(control), 'lock');
  const keep = (name, program, args) => {
    const r = spawnSync(program, args, { encoding: 'utf8', timeout: 120000, env, maxBuffer: 256 * 1024 * 1024 });
    fs.writeFileSync(path.join(folder, name), `${r.stdout || ''}${r.stderr || ''}${r.error || ''}`);
  };
  keep('lock_print.txt', 'fb_lock_print', ['-a', '-d', file]);
  for (const pid of pids) keep(`stacks-${pid}.txt`, 'gdb', ['-batch', '-p', String(pid), '-ex', 'thread apply all bt']);
  console.error(`stall captured in ${folder}`);
}

function parseArgs(argv) {
  const o = { sessions: 20, seconds: 20, attachments: false, monitorMs: 5000, thinkMs: 0, maxBookings: Infinity, doctors: 0, url: null, db: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--sessions') o.sessions = Number(argv[++i]);
    else if (a === '--seconds') o.seconds = Number(argv[++i]);
    else if (a === '--url') o.url = argv[++i];
    else if (a === '--db') o.db = argv[++i];
    else if (a === '--pid') o.pid = Number(argv[++i]);
    else if (a === '--attachments') o.attachments = true;
    else if (a === '--monitor-every') { o.attachments = true; o.monitorMs = Number(argv[++i]) * 1000; }
    else if (a === '--capture') o.capture = argv[++i];
    else if (a === '--think') o.thinkMs = Number(argv[++i]) * 1000;
    else if (a === '--max-bookings') o.maxBookings = Number(argv[++i]);
    else if (a === '--doctors') o.doctors = Number(argv[++i]);
    else throw new Error(`unknown argument ${a}`);
  }
  return o;
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  let srv = null;
  let db = o.db;
  if (!o.url) {
    db = createDatabase([], '--demo');
    // More doctors share the bookings out: each calendar grows as slowly as
    // in a clinic of that size instead of taking every booking of the run.
    const have = query(db, 'SELECT COUNT(*) AS N FROM MEDICOS')[0].N;
    execSql(db, Array.from({ length: Math.max(0, o.doctors - Number(have)) }, (_, i) =>
      `INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (GEN_ID(GEN_MEDICOS_ID, 1), 'DR. CARGA ${i + 1}', 30, 150)`));
  }
  // Read before the server starts: an engine in Super mode keeps the file to
  // itself while it runs.
  const fx = fixture(db);
  if (!o.url) srv = await startServer({ db, env: sessionCaps(o.sessions) });
  const current = srv ? { url: srv.url, pid: srv.process.pid } : { url: o.url, pid: o.pid };
  let run;
  let pause = 0;
  let captured = false;
  // A stalled server (15 s without a page drawn or a booking stored): its
  // engine lock table, every thread's stack (and the Firebird server's) and
  // its log so far go to the --capture folder, once; the whole log at the end.
  const onTick = (sample, stats) => {
    pause = stats.done === pause.done ? pause : { done: stats.done, at: Date.now() };
    if (!o.capture || captured || Date.now() - pause.at < 15000) return;
    captured = true;
    captureStall(o.capture, db, [current.pid, enginePid()].filter(Boolean), srv ? srv.log : []);
  };
  try {
    run = await runLoad({ server: () => current, db, sessions: o.sessions, seconds: o.seconds,
      attachments: o.attachments, monitorMs: o.monitorMs, thinkMs: o.thinkMs, maxBookings: o.maxBookings, onTick, fx });
  } finally {
    if (srv) await srv.stop();
    if (captured && srv) fs.writeFileSync(path.join(o.capture, 'server.log'), srv.log.join(''));
  }
  const check = verify(db, run);
  const out = report(run, check, { sessions: o.sessions, thinkSeconds: o.thinkMs / 1000 });
  console.log(JSON.stringify(out, null, 1));
  if (!check.ok || out.failures > 0 || run.acknowledged.size === 0) {
    console.error(`load check failed: ${JSON.stringify(check.problems)} failures=${out.failures}`);
    process.exit(1);
  }
}

if (require.main === module) {
  main().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
}

module.exports = { runLoad, report, fixture, readProc, sessionCaps };
