// The server killed (SIGKILL) twice in the middle of a booking stream and
// started again on the same database: every acknowledged booking is stored
// exactly once, nothing stored that was not acknowledged except bookings
// whose answer the kill cut off, no orphan slot, no doubled day row, and the
// engine's full validation (gfix -v -full) finds no error (warnings about
// pages the kill left unlinked are allowed).
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { appDir, createDatabase, startServer } = require('../browser/support/clinic');
const { runLoad } = require('../../bench/load/load');
const { verify } = require('../../bench/load/verify');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('kill -9 during bookings: nothing acknowledged is lost and the database validates', async () => {
  const db = createDatabase([], '--demo');
  let server = await startServer({ db });
  let current = { url: server.url, pid: server.process.pid };
  let stats = null;
  const saves = () => ((stats && stats.statuses.get('save 303')) || 0);
  const running = runLoad({ server: () => current, db, sessions: 10, seconds: 24,
    onTick: (sample, s) => { stats = s; } });
  let savesAtRestart = 0;
  let run;
  try {
    for (const at of [6000, 6000]) {
      await sleep(at);
      const exited = new Promise((r) => server.process.once('exit', r));
      server.process.kill('SIGKILL');
      await exited;
      server = await startServer({ db });
      current = { url: server.url, pid: server.process.pid };
      savesAtRestart = saves();
    }
  } finally {
    run = await running;
    await server.stop();
  }
  const check = verify(db, run);
  console.log(JSON.stringify({ ...check.counts, saves: saves(), savesAtRestart }));
  assert.ok(check.ok, check.problems.join('\n'));
  assert.ok(run.acknowledged.size >= 10, `only ${run.acknowledged.size} bookings acknowledged`);
  assert.ok(saves() > savesAtRestart, 'no booking was saved after the last restart');

  const gfix = spawnSync('gfix', ['-v', '-full', '-user', 'SYSDBA', db],
    { env: { ...process.env, FIREBIRD: path.join(appDir, 'firebird') }, encoding: 'utf8' });
  const said = `${gfix.stdout}${gfix.stderr}`;
  assert.strictEqual(gfix.status, 0, said);
  // A kill can leave pages allocated but not yet linked (orphans): the
  // engine counts them as warnings and frees them at the next sweep. Any
  // error count, or a corrupt or wrong page, fails.
  const errorCounts = said.split('\n').filter((l) => /Number of .*errors\s*:\s*[1-9]/i.test(l));
  assert.deepStrictEqual(errorCounts, [], said);
  assert.doesNotMatch(said, /corrupt|wrong/i, said);
  if (/warnings/i.test(said)) console.log(`gfix: ${said.trim().replace(/\s+/g, ' ')}`);
});
