#!/usr/bin/env node
// A flood of cookie-less page loads against a real agenda-server with its
// default session caps: R requests (default 2,000) of GET / without a
// cookie, each on a new connection, C at a time (default 20), from A
// loopback addresses (default 100: 127.0.0.2 and up, so the per-address cap
// does not hide the overall one). Afterwards the server's own database
// attachments (MON$ATTACHMENTS of its process) must be at most the overall
// cap, and its RSS at the end within 10% of the RSS when the cap was first
// reached (both before the attachments are counted). Prints JSON: answers by status, attachments, RSS every 100
// requests.
//
//   node bench/load/cookieless_bench.js [--requests 2000] [--concurrency 20] [--addresses 100]
'use strict';

const fs = require('node:fs');
const { createDatabase, query, startServer } = require('../../tests/browser/support/clinic');
const { readProc } = require('./load');
const { requestOnce } = require('./session');

const kOverallCap = 200;  // the server's default (CLINIC_MAX_SESSIONS)

async function main() {
  const args = process.argv.slice(2);
  const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? Number(args[i + 1]) : def; };
  const total = opt('--requests', 2000);
  const concurrency = opt('--concurrency', 20);
  const addresses = opt('--addresses', 100);
  const db = createDatabase([], '--demo');
  const srv = await startServer({ db });
  const pid = srv.process.pid;
  try {
    const statuses = {};
    const rss = [];
    let sent = 0, done = 0, rssAtCap = null;
    const started = Date.now();
    await Promise.all(Array.from({ length: concurrency }, async () => {
      while (sent < total) {
        const k = sent++;
        const status = await requestOnce(srv.url, { localAddress: `127.0.0.${2 + (k % addresses)}` });
        statuses[status] = (statuses[status] || 0) + 1;
        done++;
        if (done % 100 === 0) {
          rss.push(readProc(pid).rssMb);
          // The cap is reached once every request in flight was refused.
          if (rssAtCap === null && (statuses[503] || 0) >= concurrency) rssAtCap = rss[rss.length - 1];
        }
      }
    }));
    const seconds = (Date.now() - started) / 1000;
    const end = readProc(pid);
    // Counted after the flood: the monitoring query itself makes every
    // attachment of an embedded SuperClassic engine write its snapshot, which
    // costs the server memory of its own (reported apart).
    const attachments = Number(query(db, `SELECT COUNT(*) AS N FROM MON$ATTACHMENTS
      WHERE MON$SERVER_PID = ${pid} AND MON$SYSTEM_FLAG = 0`)[0].N);
    const afterQuery = readProc(pid);
    const growth = rssAtCap ? (end.rssMb - rssAtCap) / rssAtCap : null;
    const out = {
      requests: total, seconds: +seconds.toFixed(1), statuses, cap: kOverallCap, attachments,
      descriptors: end.fds, rssMbAtCap: rssAtCap, rssMbAtEnd: end.rssMb,
      rssMbAfterMonitoringQuery: afterQuery.rssMb,
      rssGrowthAfterCapPercent: growth === null ? null : +(100 * growth).toFixed(1), rssMbEvery100: rss,
      loadAverage: fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' '),
    };
    out.ok = attachments <= kOverallCap && (statuses[200] || 0) <= kOverallCap && !statuses[0] &&
      !statuses[500] && growth !== null && growth <= 0.10;
    console.log(JSON.stringify(out, null, 1));
    if (!out.ok) process.exitCode = 1;
  } finally {
    await srv.stop();
  }
}

main().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
