// The clinic a browser test file runs against: one database made from the
// file's fixture, one agenda-server on it and one browser, made before the
// file's first test and closed after its last; each test gets a browser
// context of its own (a session of its own), closed after it, and fails when
// a page raised a native alert (an injected script would raise one).
//
//   const clinic = clinicForFile(fixture, { viewport: { width: 1366, height: 900 }, timeout: 60000 });
//   beforeEach(async () => {
//     page = await clinic.context.newPage();
//     clinic.watchDialogs(page);          // or: clinic.dialogs = page.dialogs
//     await page.goto(clinic.server.url);
//   });
//   ... query(clinic.db, 'SELECT ...') ...
//
// Registers node:test's before/after/beforeEach/afterEach hooks when called,
// so call it at the top level of the file, before the file's own hooks.
'use strict';

const { before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');

const { createDatabase, startServer, launchBrowser } = require('./clinic');

function clinicForFile(fixture, { viewport, timeout } = {}) {
  const clinic = {
    db: undefined,
    server: undefined,
    browser: undefined,
    context: undefined,  // the running test's
    dialogs: [],         // the running test's native alert texts
    // Collects the native alerts of `page` (and dismisses them).
    watchDialogs(page) {
      page.on('dialog', async (d) => { clinic.dialogs.push(d.message()); await d.dismiss(); });
    },
  };

  before(async () => {
    clinic.db = createDatabase(fixture);
    clinic.server = await startServer({ db: clinic.db });
    clinic.browser = await launchBrowser();
  });

  after(async () => {
    if (clinic.browser) await clinic.browser.close();
    if (clinic.server) await clinic.server.stop();
  });

  beforeEach(async () => {
    clinic.context = await clinic.browser.newContext(viewport ? { viewport } : {});
    if (timeout) clinic.context.setDefaultTimeout(timeout);
    clinic.dialogs = [];
  });

  afterEach(async () => {
    await clinic.context.close();
    assert.deepEqual(clinic.dialogs, [], 'no native alert');
  });

  return clinic;
}

module.exports = { clinicForFile };
