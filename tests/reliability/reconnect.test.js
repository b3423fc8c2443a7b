// A session whose database goes away and comes back heals: while the
// database is unreachable each event is answered quickly with "Banco de
// dados indisponível" (no waiting on a dead engine), the operator's log says
// so once (not per request), and once it is back the same session (same
// cookie) attaches again at its next request, names the booking that was
// under way and lost, and books again.
//
// The database is taken away as an operator would meet it: embedded, the
// database shut down (gfix -shut full -force 0: every attachment is cut) and
// its file moved away; under scripts/firebird-private-server.sh
// (CLINIC_TEST_FB_CONTROL), the Firebird server killed and started again.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { appDir, createDatabase, query, startServer } = require('../browser/support/clinic');
const { Session } = require('../../bench/load/session');
const { Stats } = require('../../bench/load/stats');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const control = process.env.CLINIC_TEST_FB_CONTROL;
const fbEnv = { ...process.env, FIREBIRD: path.join(appDir, 'firebird') };

function run(program, args) {
  const r = spawnSync(program, args, { env: fbEnv, encoding: 'utf8' });
  assert.strictEqual(r.status, 0, `${program} ${args.join(' ')}: ${r.stdout}${r.stderr}`);
}

// Takes the database away and brings it back, in this run's mode.
function outage(db) {
  if (control) {
    return { away: () => run(control, ['stop']), back: () => run(control, ['start']) };
  }
  const moved = `${db}.fora`;
  return {
    away: () => {
      run('gfix', ['-shut', 'full', '-force', '0', '-user', 'SYSDBA', db]);
      fs.renameSync(db, moved);
    },
    back: () => {
      fs.renameSync(moved, db);
      run('gfix', ['-online', '-user', 'SYSDBA', db]);
    },
  };
}

const pad = (n) => String(n).padStart(2, '0');
function booking(days, hora) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return { medico: 1, paciente: 1, hora, data: `${pad(d.getDate())}/${pad(d.getMonth() + 1)}/${d.getFullYear()}` };
}

async function timed(fn) {
  const started = Date.now();
  const value = await fn();
  return { value, ms: Date.now() - started };
}

test('a session heals after its database went away and came back', async () => {
  const db = createDatabase([], '--demo');
  const server = await startServer({ db, env: { CLINIC_DB_WAIT_LIMIT: '10' } });
  const stats = new Stats();
  const s = new Session(server.url, stats);
  const { away, back } = outage(db);
  const post = (kind, where, values) => s.request(kind, 'POST', where,
    new URLSearchParams({ IW_PAGE: s.page, IW_TOKEN: s.token, ...values }).toString());
  try {
    await s.open();
    assert.ok(await s.book(booking(500, '08:00')), 'the first booking was not acknowledged');
    const cookie = s.cookie;

    // A booking under way: the dialog is open when the database goes.
    const pending = booking(500, '09:00');
    const when = { DATAAG: pending.data, HORAAG: pending.hora };
    assert.ok(await s.event('janpac', 'BTNJANPAC', when));
    const opened = await s.event('cadagenda', 'BTNCADAGENDA',
      { EDCODMEDAG: '1', EDCODPAC: '1', ...when });
    assert.ok(opened && !opened.error, JSON.stringify(opened));

    away();
    // Salvar finds the database gone: the page says so (in the page shown next).
    const { value: saved, ms: saveMs } = await timed(() =>
      post('save', '/$/submit', { IW_ACTION: 'BTNSALVAAGENDA' }));
    assert.ok(saveMs < 3000, `the save took ${saveMs} ms`);
    assert.ok(saved.status === 303 || saved.status === 503, `save: HTTP ${saved.status}`);
    // Every event answers quickly and says the database is unavailable.
    for (let i = 0; i < 8; i++) {
      const { value: r, ms } = await timed(() =>
        post('details', '/$/async', { IW_EVENT: 'BTNMOSTRAAG.DoOnAsyncClick', EDCOD: '1' }));
      assert.ok(ms < 3000, `event ${i} took ${ms} ms`);
      assert.match(r.text, /Banco de dados indispon(í|\\u00ed)vel/, `event ${i}: HTTP ${r.status} ${r.text.slice(0, 300)}`);
      await sleep(150);
    }
    // So does a new browser.
    const fresh = new Session(server.url, new Stats());
    const { value: page, ms: pageMs } = await timed(() => fresh.request('page', 'GET', '/'));
    fresh.close();
    assert.ok(pageMs < 3000, `new session took ${pageMs} ms`);
    assert.match(page.text, /Banco de dados indisponível/, page.text.slice(0, 500));

    const lines = server.log.join('').split('\n').filter((l) => /indisponível/.test(l));
    console.log(lines.join('\n'));
    assert.ok(lines.length >= 1 && lines.length <= 2,
      `the log should say it once, not per request:\n${lines.join('\n')}`);

    back();
    // The same session attaches again at its next request.
    let healed = null;
    const deadline = Date.now() + 20000;
    while (!healed && Date.now() < deadline) {
      const reply = await s.details(1);
      if (reply && !reply.error && !reply.alert) healed = reply;
      else await sleep(300);
    }
    assert.ok(healed, 'the session did not heal within 20 s');
    assert.strictEqual(s.cookie, cookie, 'the session was replaced instead of healed');
    const name = query(db, 'SELECT NOME FROM PACIENTES WHERE CODPACIENTE = 1')[0].NOME;
    const lost = `A consulta de ${pending.data.slice(0, 5)} às 09:00 para ${name} não foi salva`;
    assert.ok(JSON.stringify(healed).includes(lost),
      `the lost booking is not named: ${JSON.stringify(healed).slice(0, 400)}`);

    const again = booking(500, '10:00');
    assert.ok(await s.book(again), 'no booking after the database came back');
    const day = again.data.split('/').reverse().join('-');
    const rows = query(db, `SELECT COUNT(*) AS N FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A
      ON A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE A.DATA = '${day}'`);
    assert.strictEqual(Number(rows[0].N), 2, 'the bookings before and after the outage are stored');
    assert.match(server.log.join(''), /disponível de novo/);
  } finally {
    s.close();
    await server.stop();
  }
});
