// Test support: runs this test file's server from a private copy of the
// application folder, so record sheets, spool files and changed layout files
// stay inside the test. Require it before ./clinic, which reads APP_DIR.
//
//   const appCopy = require('./support/app_copy')('agenda-app-');
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

module.exports = function useApplicationCopy(prefix) {
  const repo = path.resolve(__dirname, '..', '..', '..');
  const realApp = process.env.APP_DIR || path.join(repo, 'build', 'app');
  const appCopy = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  fs.cpSync(realApp, appCopy, {
    recursive: true,
    verbatimSymlinks: true,
    filter: (src) => {
      const rel = path.relative(realApp, src);
      return !/^(dados|spool)(\/|$)/.test(rel) && !/^wwwroot\/pdf\/consulta-/.test(rel);
    },
  });
  process.env.APP_DIR = appCopy;
  process.on('exit', () => fs.rmSync(appCopy, { recursive: true, force: true }));
  return appCopy;
};
