// Test support for browser tests that drive the agenda page: waiting for the
// page framework to be idle and for the calendar to be ready (the page marks
// #calendar data-pronta="sim" once its own scripts have changed and drawn
// it, "nao" while a redraw they started is pending), opening a fresh session
// on the agenda, moving it days ahead, clicking a time of the calendar,
// choosing its patient and reading the patient search's results and the
// SweetAlert shown; and the browser's date `offsetDays` from today as the
// calendar names it (yyyy-mm-dd).
//
//   const { openAgendaPage, waitIdle, selectSlot } = require('./support/agenda_page');
//   const page = await openAgendaPage(context, server.url);   // page.dialogs: alert texts
//   await selectSlot(page, '09:00:00');  await waitIdle(page);
//   await choosePatient(page, 'ana');    // the booking dialog open
'use strict';

// The page is loaded and no request of the framework is in flight.
async function waitIdle(page) {
  await page.waitForFunction(() => {
    const lock = document.getElementById('IW_LOCK');
    const busy = document.getElementById('IW_BUSY');
    const hidden = (el) => !el || getComputedStyle(el).display === 'none';
    return document.readyState === 'complete' && hidden(lock) && hidden(busy);
  });
}

// The agenda page's calendar is ready for a click.
async function waitCalendarReady(page) {
  await page.waitForSelector('#calendar[data-pronta="sim"] .fc-view');
}

// A new tab on the agenda page with its calendar ready. The browser's own
// alert boxes are accepted and their texts kept in page.dialogs (and pushed
// to `dialogs` when given). With `fresh`, the context's cookies are cleared
// first, so the tab starts a new session.
async function openAgendaPage(context, url, { fresh = true, dialogs = null } = {}) {
  if (fresh) await context.clearCookies();
  const page = await context.newPage();
  page.dialogs = dialogs || [];
  page.on('dialog', async (d) => {
    page.dialogs.push(d.message());
    await d.accept();
  });
  await page.goto(url);
  await waitIdle(page);
  await waitCalendarReady(page);
  return page;
}

// No dialog, SweetAlert or page lock covers the page: none open, and their
// fading backdrop and overlay gone (a click landing on those is lost).
async function waitUncovered(page) {
  await page.waitForFunction(() => {
    if (document.querySelector('.modal-backdrop, .modal.in, .sweet-alert.visible')) return false;
    const shown = (el) => el && getComputedStyle(el).display !== 'none';
    return !shown(document.querySelector('.sweet-overlay')) && !shown(document.getElementById('IW_LOCK'));
  });
}

// Clicks the time slot row of the calendar's day view (hh:mm:ss) to select
// it, once the calendar is ready and nothing covers it. With `beside`, at
// the row's right edge, beside any event drawn there (an event covers the
// rest of the row; a click on it does not select).
async function selectSlot(page, time, { beside = false } = {}) {
  await waitCalendarReady(page);
  await waitUncovered(page);
  const cell = page.locator(`.fc-slats tr[data-time="${time}"] td.fc-widget-content`).last();
  await cell.scrollIntoViewIfNeeded();
  const box = await cell.boundingBox();
  await page.mouse.move(beside ? box.x + box.width - 3 : box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
}

// Today plus `offsetDays` by the browser's clock, yyyy-mm-dd.
function isoDate(offsetDays) {
  const d = new Date();
  d.setDate(d.getDate() + offsetDays);
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// The calendar moved `days` days ahead of today with its "next" button and
// ready there, so every time of that day is bookable whatever the hour the
// test runs at.
async function showDaysAhead(page, days) {
  const iso = isoDate(days);
  for (let i = 0; i < days; i++) {
    await page.click('.fc-next-button');
    await waitIdle(page);
  }
  await page.waitForSelector(`#calendar[data-lugar$=" ${iso}"]`);
  await waitCalendarReady(page);
}

// With the patient search open on a chosen time: searches `text`, chooses
// the first patient listed and waits for the booking dialog, the page idle.
async function choosePatient(page, text) {
  await page.locator('#pesqpac').waitFor({ state: 'visible' });
  await page.fill('#EDPESQPAC', text);
  await page.click('#pesquisar');
  await waitIdle(page);
  await page.click('#tab_pac1 tbody tr button');
  await page.locator('#cadagenda').waitFor({ state: 'visible' });
  await waitIdle(page);
}

// With the booking dialog open: chooses its plan and kind (codes) and types
// its fee and note.
async function fillBooking(page, { plan, kind, fee, note }) {
  await page.selectOption('#LKCONVENIO', plan);
  await page.selectOption('#LKTIPO', kind);
  await page.fill('#EDVALOR', fee);
  await page.fill('#MEMOOBS', note);
}

// The names in the booking dialog's patient search results.
async function resultNames(page) {
  return page.$$eval('#tab_pac1 tbody tr', (rows) => rows
    .filter((r) => r.querySelector('button'))
    .map((r) => r.children[1].textContent));
}

// The SweetAlert shown on the page, once its opening animation is over:
// its title and text.
async function sweetAlert(page) {
  await page.waitForSelector('.sweet-alert.visible');
  await page.waitForTimeout(400);  // its opening animation
  return {
    title: (await page.textContent('.sweet-alert.visible h2')).trim(),
    text: (await page.textContent('.sweet-alert.visible p')).trim(),
  };
}

module.exports = {
  waitIdle, waitCalendarReady, waitUncovered, openAgendaPage, isoDate, showDaysAhead, selectSlot,
  choosePatient, fillBooking, resultNames, sweetAlert,
};
