#!/usr/bin/env node
// What the open pages' heartbeat costs the server: N pages (default 200,
// each its own session) open on a real agenda-server, then the server's CPU
// time (user + system, /proc/<pid>/stat) over a window with every page
// idle (the floor) and over an equal window with every page beating at the
// interval its page asks for (IW.start's "alive"), spread evenly over the
// interval as open tabs would be. Each beat is a new connection, as a
// browser's would be after a minute's silence. Prints JSON: both windows'
// share of one core and the heartbeat's own (the difference). Target: the
// heartbeat's share < 1% of one core.
//
//   node bench/load/heartbeat_bench.js [--pages 200] [--window SECONDS]
//
// The window defaults to two heartbeat intervals.
'use strict';

const fs = require('node:fs');
const { createDatabase, startServer } = require('../../tests/browser/support/clinic');
const { sessionCaps } = require('./load');
const { Session, requestOnce } = require('./session');
const { Stats } = require('./stats');

const ticksPerSecond = 100;  // USER_HZ on Linux

// The process's CPU time so far, in seconds.
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;  // utime, stime
}

function loadAverage() {
  return fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One heartbeat of a page, on a connection of its own; resolves the status.
function beat(url, cookie) {
  return requestOnce(url, { method: 'POST', path: '/$/alive',
    headers: { Cookie: cookie, Origin: new URL(url).origin, 'Content-Length': 0 } });
}

async function main() {
  const args = process.argv.slice(2);
  const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? Number(args[i + 1]) : def; };
  const pages = opt('--pages', 200);
  const db = createDatabase([], '--demo');
  const srv = await startServer({ db, env: sessionCaps(pages) });
  const pid = srv.process.pid;
  try {
    const stats = new Stats();
    const sessions = [];
    let interval = 0;
    for (let i = 0; i < pages; i++) {
      const s = new Session(srv.url, stats);
      const text = await s.open();
      interval = Number(/"alive":(\d+)/.exec(text)[1]);
      s.close();
      sessions.push(s.cookie);
    }
    const windowMs = opt('--window', (2 * interval) / 1000) * 1000;
    await sleep(5000);  // the page loads' after-effects settle

    let t0 = cpuSeconds(pid);
    const load0 = loadAverage();
    await sleep(windowMs);
    const idle = cpuSeconds(pid) - t0;

    const statuses = {};
    t0 = cpuSeconds(pid);
    const load1 = loadAverage();
    const started = Date.now();
    await Promise.all(sessions.map(async (cookie, i) => {
      // Page i beats at its own phase of the interval.
      let next = started + (interval * i) / pages;
      while (next < started + windowMs) {
        await sleep(next - Date.now());
        const status = await beat(srv.url, cookie);
        statuses[status] = (statuses[status] || 0) + 1;
        next += interval;
      }
    }));
    await sleep(Math.max(0, started + windowMs - Date.now()));
    const beating = cpuSeconds(pid) - t0;

    const share = (s) => +((100 * s) / (windowMs / 1000)).toFixed(3);
    const out = {
      pages, intervalMs: interval, windowSeconds: windowMs / 1000,
      beats: Object.values(statuses).reduce((a, b) => a + b, 0), statuses,
      idleCpuSeconds: +idle.toFixed(2), beatingCpuSeconds: +beating.toFixed(2),
      idlePercentOfCore: share(idle), beatingPercentOfCore: share(beating),
      heartbeatPercentOfCore: share(beating - idle),
      loadAverage: { idle: load0, beating: load1 },
    };
    out.ok = out.heartbeatPercentOfCore < 1 && !statuses[0] && Object.keys(statuses).every((s) => s === '204');
    console.log(JSON.stringify(out, null, 1));
    if (!out.ok) process.exitCode = 1;
  } finally {
    await srv.stop();
  }
}

main().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
