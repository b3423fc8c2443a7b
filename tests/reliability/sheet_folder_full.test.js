// The sheet folder full: the server runs from a copy of the application
// folder whose wwwroot/pdf is a small tmpfs filled to the last byte. A print
// then shows the not-found sheet and leaves no file, whole or partial, in the
// folder; with room again, the same print gives the whole sheet. Needs root
// (mount); skipped elsewhere.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { appDir, createDatabase, query, startServer, tempDir } = require('../browser/support/clinic');
const { Session } = require('../../bench/load/session');
const { Stats } = require('../../bench/load/stats');

function mountTmpfs(dir, size) {
  return spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${size}`, 'tmpfs', dir]).status === 0;
}

// Fills the file system of `dir` until a write fails for want of space.
function fill(dir) {
  const fd = fs.openSync(path.join(dir, 'filler'), 'w');
  const block = Buffer.alloc(4096, 1);
  try {
    for (;;) fs.writeSync(fd, block);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  } finally {
    fs.closeSync(fd);
  }
}

const sheets = (dir) => fs.readdirSync(dir).filter((n) => n !== 'filler' && n !== '404.pdf');

test('a full sheet folder shows the not-found sheet and leaves no partial file', async (t) => {
  const app = tempDir('clinic-app-');
  const pdf = path.join(app, 'wwwroot', 'pdf');
  fs.copyFileSync(path.join(appDir, 'agenda-server'), path.join(app, 'agenda-server'));
  fs.chmodSync(path.join(app, 'agenda-server'), 0o755);
  for (const dir of ['Templates', 'files', 'firebird', 'wwwroot']) {
    fs.cpSync(path.join(appDir, dir), path.join(app, dir), { recursive: true });
  }
  fs.rmSync(pdf, { recursive: true, force: true });
  fs.mkdirSync(pdf);
  if (process.getuid() !== 0 || !mountTmpfs(pdf, '256k')) {
    t.skip('mounting a tmpfs needs root here');
    return;
  }
  let server = null;
  try {
    fs.copyFileSync(path.join(appDir, 'wwwroot', 'pdf', '404.pdf'), path.join(pdf, '404.pdf'));
    fill(pdf);
    const db = createDatabase([], '--demo');
    const slot = query(db, 'SELECT FIRST 1 CODHORAAGENDAMENTO FROM HORASAGENDAMENTO ORDER BY 1')[0].CODHORAAGENDAMENTO;
    server = await startServer({ db, app });
    const s = new Session(server.url, new Stats());
    await s.open();

    const reply = await s.event('print', 'BTNIMPRIMIR', { EDCOD: String(slot) });
    assert.match(JSON.stringify(reply), /\/pdf\/404\.pdf/, 'the not-found sheet was not shown');
    assert.doesNotMatch(JSON.stringify(reply), /consulta-/);
    assert.deepStrictEqual(sheets(pdf), [], 'a file was left in the full folder');
    const shown = await s.request('pdf', 'GET', '/pdf/404.pdf');
    assert.strictEqual(shown.status, 200);
    assert.match(shown.text, /^%PDF/);

    fs.rmSync(path.join(pdf, 'filler'));
    const again = await s.event('print', 'BTNIMPRIMIR', { EDCOD: String(slot) });
    assert.match(JSON.stringify(again), new RegExp(`consulta-${slot}\\.pdf`), 'the sheet was not made with room again');
    const made = sheets(pdf);
    assert.deepStrictEqual(made, [`consulta-${slot}.pdf`]);
    assert.match(fs.readFileSync(path.join(pdf, made[0]), 'latin1'), /%%EOF\s*$/);
    s.close();
  } finally {
    if (server) await server.stop();
    spawnSync('umount', [pdf]);
  }
});
