// The engine stress run, bounded: 60 sessions for 60 s booking (each booking
// of a new day creates its day row), opening details, searching and printing
// at once, while an operator's monitoring query (MON$ATTACHMENTS through a
// second process) runs every 3 s from the start. The server must never stop
// working (no 15 s without a page drawn or a booking stored, whatever else
// is answered), every monitoring query must return, nothing
// acknowledged is lost or doubled and no answer is a 5xx. These are the
// ingredients of the engine stall once seen under load; longer and larger
// runs are bench/load/stall_hunt.sh.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { createDatabase, startServer } = require('../browser/support/clinic');
const { runLoad, report, sessionCaps } = require('../../bench/load/load');
const { verify } = require('../../bench/load/verify');

const sessions = 60;

test('60 sessions with monitoring queries for 60 s: the server never stalls', async () => {
  const db = createDatabase([], '--demo');
  const server = await startServer({ db, env: sessionCaps(sessions) });
  let run;
  try {
    run = await runLoad({ server: () => ({ url: server.url, pid: server.process.pid }), db,
      sessions, seconds: 60, attachments: true, monitorMs: 3000 });
  } finally {
    await server.stop();
  }
  const check = verify(db, run);
  const out = report(run, check);
  console.log(JSON.stringify({ requestsPerSecond: out.requestsPerSecond,
    longestPauseSeconds: out.longestPauseSeconds, kinds: out.kinds, statuses: out.statuses,
    monitoring: run.attachmentSamples, check: check.counts }));
  assert.ok(out.longestPauseSeconds < 15, `no answer for ${out.longestPauseSeconds} s`);
  const failedQueries = run.attachmentSamples.filter((s) => s.error);
  assert.strictEqual(failedQueries.length, 0, JSON.stringify(failedQueries));
  assert.ok(run.attachmentSamples.length >= 10, `only ${run.attachmentSamples.length} monitoring queries returned`);
  assert.ok(check.ok, check.problems.join('\n'));
  assert.strictEqual(out.failures, 0, JSON.stringify(out.statuses));
  assert.ok(run.acknowledged.size >= sessions, `only ${run.acknowledged.size} bookings acknowledged`);
});
