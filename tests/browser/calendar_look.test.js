// What the agenda's calendar shows, in a real browser against the real
// server, at a desk's 1366×768 and a 1024×768 touch screen: each state's
// appointment has the legend's colour (the computed colour, not only the
// class) with text readable on it; a click on a day of the month view opens
// that day in the day view and books nothing; the greyed hours and days are
// the settings' (08:00 to 18:00, Monday to Saturday here), not the
// calendar's own default of 09:00 to 17:00 from Monday to Friday; the state
// buttons that do not apply are disabled and a move back asks first and is
// recorded; a time off the doctor's slots or outside the hours is refused.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {createDatabase, startServer, launchBrowser, query} = require('./support/clinic');
const {openAgendaPage, waitIdle, waitCalendarReady, waitUncovered, isoDate, showDaysAhead} =
    require('./support/agenda_page');

const ahead = 3;  // the fixture's day, days after today
const states = [
  // [state, legend word, time]
  ['marcada', 'Marcada', '08:00'],
  ['chegou', 'Chegou', '09:00'],
  ['atendimento', 'Em atendimento', '10:00'],
  ['finalizada', 'Finalizada', '11:00'],
  ['faltou', 'Faltou', '12:00'],
  ['desmarcada', 'Desmarcada', '13:00'],
];

const fixture = [
  'INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, \'CLÍNICA DAS CORES\')',
  'INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, \'08:00\', \'18:00\')',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, \'DR. ANTÔNIO LIMA\', 30, 150.00)',
  'INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, \'UNIMED\')',
  'INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, \'CONSULTA\')',
  `INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (1, 1, CURRENT_DATE + ${ahead})`,
  ...states.flatMap(([state, , time], i) => [
    `INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (${i + 1}, 'PACIENTE ${state.toUpperCase()}')`,
    `INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO, ESTADO)
       VALUES (${i + 1}, 1, ${i + 1}, '${time}', 'MC', '${state}')`,
  ]),
  'SET GENERATOR GEN_AGENDAMENTO TO 1',
  `SET GENERATOR GEN_HORASAGENDAMENTO TO ${states.length}`,
];

const screens = [
  {name: 'desk 1366×768', viewport: {width: 1366, height: 768}, hasTouch: false},
  {name: 'touch 1024×768', viewport: {width: 1024, height: 768}, hasTouch: true},
];

let db;
let server;
let browser;

before(async () => {
  // The settings' own days: Sunday closed, Saturday open.
  db = createDatabase(fixture, '--empty', {closedDays: true});
  server = await startServer({db});
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// A new session on the agenda at the given screen; closed with its context.
async function openAgenda(screen) {
  const context = await browser.newContext({viewport: screen.viewport, hasTouch: screen.hasTouch});
  context.setDefaultTimeout(60000);
  return {context, page: await openAgendaPage(context, server.url)};
}

// WCAG's contrast ratio of two computed colours "rgb(r, g, b)".
function contrast(a, b) {
  const luminance = (rgb) => {
    const [r, g, bl] = rgb.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

for (const screen of screens) {
  test(`${screen.name}: each state's appointment has the legend's colour, its text readable`, async () => {
    const {context, page} = await openAgenda(screen);
    try {
      await showDaysAhead(page, ahead);
      const legend = await page.$$eval('#legenda-estados li', (items) => items.map((li) => ({
        word: li.textContent.trim(),
        colour: getComputedStyle(li.querySelector('.clinica-cor')).backgroundColor,
      })));
      assert.deepEqual(legend.map((l) => l.word), states.map(([, word]) => word));
      const seen = await page.$$eval('#calendar .fc-event', (events) => events.map((ev) => {
        const title = ev.querySelector('.fc-title');
        return {
          title: title.textContent.trim(),
          background: getComputedStyle(ev).backgroundColor,
          text: getComputedStyle(title).color,
        };
      }));
      // A cancelled appointment leaves the calendar; the other five show.
      assert.deepEqual(seen.map((e) => e.title).sort(),
          states.filter(([s]) => s !== 'desmarcada').map(([s]) => `PACIENTE ${s.toUpperCase()}`).sort());
      for (const [state, word] of states) {
        if (state === 'desmarcada') continue;
        const event = seen.find((e) => e.title === `PACIENTE ${state.toUpperCase()}`);
        const swatch = legend.find((l) => l.word === word);
        assert.equal(event.background, swatch.colour, `${word}: the event's colour is the legend's`);
        assert.ok(contrast(event.background, event.text) >= 4.5,
            `${word}: text ${event.text} on ${event.background} reads at ${contrast(event.background, event.text).toFixed(2)}:1`);
      }
      assert.equal(new Set(legend.map((l) => l.colour)).size, states.length, 'six different colours');
      assert.deepEqual(page.dialogs, []);
    } finally {
      await context.close();
    }
  });

  test(`${screen.name}: a click on a day of the month view opens that day in the day view`, async () => {
    const {context, page} = await openAgenda(screen);
    try {
      const day = isoDate(ahead + 1);
      await page.click('.fc-month-button');
      await page.waitForSelector('#calendar .fc-month-view');
      // The month shown may not hold the day yet (the end of a month).
      if (!await page.$(`#calendar .fc-month-view td.fc-day[data-date="${day}"]`)) {
        await page.click('.fc-next-button');
        await page.waitForSelector(`#calendar .fc-month-view td.fc-day[data-date="${day}"]`);
      }
      await waitCalendarReady(page);
      await waitUncovered(page);
      // An empty part of the day's cell: below its number, left of centre.
      const cell = page.locator(`#calendar .fc-month-view .fc-bg td.fc-day[data-date="${day}"]`);
      const box = await cell.boundingBox();
      const at = {x: box.x + box.width / 3, y: box.y + box.height * 0.75};
      if (screen.hasTouch) await page.touchscreen.tap(at.x, at.y);
      else await page.mouse.click(at.x, at.y);
      await page.waitForSelector(`#calendar[data-lugar="agendaDay ${day}"] .fc-agendaDay-view`);
      await waitIdle(page);
      assert.equal(await page.isVisible('#pesqpac'), false, 'no patient search: nothing is being booked');
      assert.equal(query(db, 'SELECT COUNT(*) AS N FROM HORASAGENDAMENTO')[0].N, String(states.length));
      assert.deepEqual(page.dialogs, []);
    } finally {
      await context.close();
    }
  });

  test(`${screen.name}: the greyed hours and days are the settings' working hours and days`, async () => {
    const {context, page} = await openAgenda(screen);
    try {
      await page.click('.fc-agendaWeek-button');
      await page.waitForSelector('#calendar .fc-agendaWeek-view');
      await waitCalendarReady(page);
      // Whether a greyed (non-business) area lies under the middle of each
      // day's column at the first and last half hour of the working day.
      const greyed = await page.evaluate(() => {
        const out = {};
        const heads = [...document.querySelectorAll('#calendar th.fc-day-header[data-date]')];
        for (const time of ['08:00:00', '17:30:00']) {
          const row = document.querySelector(`#calendar .fc-slats tr[data-time="${time}"]`);
          row.scrollIntoView({block: 'center'});
          const r = row.getBoundingClientRect();
          for (const th of heads) {
            const h = th.getBoundingClientRect();
            const under = document.elementsFromPoint(h.left + h.width / 2, r.top + r.height / 2);
            const weekday = new Date(th.getAttribute('data-date') + 'T12:00:00').getDay();
            out[`${weekday} ${time}`] = under.some((el) => el.classList.contains('fc-nonbusiness'));
          }
        }
        return out;
      });
      for (let weekday = 0; weekday < 7; weekday++) {
        for (const time of ['08:00:00', '17:30:00']) {
          assert.equal(greyed[`${weekday} ${time}`], weekday === 0, `weekday ${weekday} at ${time}`);
        }
      }
    } finally {
      await context.close();
    }
  });
}

test('state buttons: those that do not apply are disabled; a move back asks first and is recorded', async () => {
  const {context, page} = await openAgenda(screens[0]);
  try {
    await showDaysAhead(page, ahead);
    const openDetails = async (name) => {
      await page.locator('.fc-event', {hasText: name}).dblclick();
      await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
      await waitIdle(page);
    };
    const enabled = () => page.$$eval('#jn_mostraagenda [data-estado]', (bs) =>
      Object.fromEntries(bs.map((b) => [b.getAttribute('data-estado'), !b.disabled])));
    await openDetails('PACIENTE MARCADA');
    assert.deepEqual(await enabled(),
        {chegou: true, atendimento: true, finalizada: true, faltou: true, desmarcada: true});
    await page.click('#jn_mostraagenda .modal-footer button[data-dismiss="modal"]');
    await page.locator('#jn_mostraagenda').waitFor({state: 'hidden'});

    await openDetails('PACIENTE FINALIZADA');
    assert.deepEqual(await enabled(),
        {chegou: true, atendimento: true, finalizada: false, faltou: false, desmarcada: false});
    await page.click('#BTNCHEGOU');
    await page.waitForSelector('.sweet-alert.visible');
    await page.waitForTimeout(400);
    assert.equal((await page.textContent('.sweet-alert.visible h2')).trim(), 'Desfazer a finalização?');
    await page.click('.sweet-alert.visible button.confirm');
    await page.waitForFunction(() => {
      const el = [...document.querySelectorAll('.fc-event')].find((e) => e.textContent.includes('PACIENTE FINALIZADA'));
      return el && el.classList.contains('estado-chegou');
    });
    assert.equal(query(db, 'SELECT ESTADO FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 4')[0].ESTADO, 'chegou');
    assert.match(server.log.join(''), /Consulta 4 voltou de finalizada para chegou/);
    assert.deepEqual(page.dialogs, []);
  } finally {
    await context.close();
  }
});

test('a time off the doctor\'s slots or outside the working hours is refused with a message', async () => {
  const {context, page} = await openAgenda(screens[0]);
  try {
    await showDaysAhead(page, ahead);
    for (const [hora, said] of [['10:10', /10:10 não é um horário da agenda deste médico/],
      ['07:00', /Fora do horário de atendimento: a agenda vai das 08:00 às 18:00/]]) {
      // A refused move brings its dialog back open: closed, then opened
      // afresh from the calendar.
      if (await page.isVisible('#jn_mostraagenda')) {
        await page.click('#jn_mostraagenda .modal-footer button[data-dismiss="modal"]');
        await page.locator('#jn_mostraagenda').waitFor({state: 'hidden'});
        await waitUncovered(page);
      }
      await page.locator('.fc-event', {hasText: 'PACIENTE MARCADA'}).dblclick();
      await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
      await waitIdle(page);
      await page.click('#BTNREMARCAR');
      await page.fill('#remarcar-hora', hora);
      await page.click('#remarcar-confirmar');
      await page.waitForSelector('.sweet-alert.visible');
      await page.waitForTimeout(400);
      await Promise.all([page.waitForNavigation({waitUntil: 'load'}), page.click('.sweet-alert.visible button.confirm')]);
      await waitIdle(page);
      for (let i = 0; i < 200 && !page.dialogs.length; i++) await page.waitForTimeout(25);
      assert.match(page.dialogs.join('|'), said);
      page.dialogs.length = 0;
      assert.match(query(db, 'SELECT HORA FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 1')[0].HORA, /^08:00/);
      await waitCalendarReady(page);
    }
  } finally {
    await context.close();
  }
});
