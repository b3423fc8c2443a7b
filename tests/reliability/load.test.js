// The short load run: 20 sessions booking, searching, opening details and
// printing for 20 s against the real server; every acknowledged booking is
// stored exactly once, nothing else is stored, no orphan slot or doubled day
// row, and no answer is a 5xx or missing.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { createDatabase, startServer } = require('../browser/support/clinic');
const { runLoad, report } = require('../../bench/load/load');
const { verify } = require('../../bench/load/verify');

test('20 sessions for 20 s: nothing lost, nothing doubled, no server error', async () => {
  const db = createDatabase([], '--demo');
  const server = await startServer({ db });
  let run;
  try {
    run = await runLoad({ server: () => ({ url: server.url, pid: server.process.pid }), db, sessions: 20, seconds: 20 });
  } finally {
    await server.stop();
  }
  const check = verify(db, run);
  const out = report(run, check);
  console.log(JSON.stringify({ requestsPerSecond: out.requestsPerSecond, kinds: out.kinds, statuses: out.statuses, check: check.counts }));
  assert.ok(check.ok, check.problems.join('\n'));
  assert.strictEqual(out.failures, 0, JSON.stringify(out.statuses));
  assert.ok(run.acknowledged.size >= 20, `only ${run.acknowledged.size} bookings acknowledged`);
  for (const kind of ['janpac', 'cadagenda', 'save', 'details', 'search', 'print']) {
    assert.ok(out.kinds[kind], `no ${kind} event was run`);
  }
});
