#!/usr/bin/env node
// The floor for load.js: the same node client, N kept-alive sessions each
// asking GET / in a closed loop, against the bare Beast "hello" server
// (load_hello_server, built beside agenda-server). Prints requests/s and the
// latency percentiles as JSON.
//
//   node bench/load/hello.js --sessions 20 --seconds 10
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const net = require('node:net');
const { appDir } = require('../../tests/browser/support/clinic');
const { Session } = require('./session');
const { Stats } = require('./stats');

function freePort() {
  return new Promise((resolve) => {
    const srv = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function main() {
  const args = process.argv.slice(2);
  const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? Number(args[i + 1]) : def; };
  const sessions = opt('--sessions', 20);
  const seconds = opt('--seconds', 10);
  const port = await freePort();
  const bin = path.join(appDir, 'load_hello_server');
  const child = spawn(bin, [String(port), '2'], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    child.stdout.once('data', resolve);
    child.once('exit', () => reject(new Error(`${bin} exited`)));
  });
  const stats = new Stats();
  const started = Date.now();
  const deadline = started + seconds * 1000;
  await Promise.all(Array.from({ length: sessions }, async () => {
    const s = new Session(`http://127.0.0.1:${port}/`, stats);
    while (Date.now() < deadline) await s.request('hello', 'GET', '/');
    s.close();
  }));
  const elapsed = (Date.now() - started) / 1000;
  child.kill('SIGTERM');
  const summary = stats.summary();
  console.log(JSON.stringify({ sessions, seconds: elapsed, requestsPerSecond: +(summary.requests / elapsed).toFixed(1), ...summary }));
}

main().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
