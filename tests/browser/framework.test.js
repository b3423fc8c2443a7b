// Browser tests of the page framework: the test server of
// tests/web/page/test_app (path in WEB_PAGE_TEST_SERVER) with its small test
// pages, driven by Debian's chromium through playwright-core. Each test
// starts a fresh session (cookies cleared) and a fresh tab.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const { openContext } = require('./support/clinic');

let server;
let base;
let context;

// Starts a test server; resolves to { proc, port }.
function startServer(env = {}) {
  const exe = process.env.WEB_PAGE_TEST_SERVER;
  assert.ok(exe && fs.existsSync(exe), 'WEB_PAGE_TEST_SERVER must name the built test server');
  const proc = spawn(exe, [], { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  proc.stderr.on('data', () => {});  // the server's log; kept quiet
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('test server did not start')), 10000);
    proc.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /LISTENING (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ proc, port: Number(m[1]) });
      }
    });
    proc.on('exit', (code) => reject(new Error('test server exited with ' + code)));
  });
}

before(async () => {
  const started = await startServer();
  server = started.proc;
  base = `http://127.0.0.1:${started.port}`;
  context = await openContext({ viewport: { width: 1280, height: 720 } });
});

after(async () => {
  if (context) await context.browser().close();
  if (server) server.kill('SIGTERM');
});

// A new session on the main test page.
async function openMain(address = base) {
  await context.clearCookies();
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(address + '/');
  await page.waitForFunction(() => window.IW && document.getElementById('IW_LOCK').style.display === 'none');
  return page;
}

// Runs `action` and returns the message of the alert it raises.
async function alertOf(page, action) {
  const dialog = new Promise((resolve) => page.once('dialog', async (d) => {
    const message = d.message();
    await d.dismiss();
    resolve(message);
  }));
  await action();
  return dialog;
}

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);

test('a tag in another case places the control; a tag naming nothing disappears', async () => {
  const page = await openMain();
  assert.equal(await page.evaluate(() => document.getElementById('BTNIMPRIMIR').type), 'button');
  const html = await page.content();
  assert.ok(!html.includes('NOSUCHTAG'));
  assert.ok(html.includes('[]'));
  // The framework's head content comes before the template's own.
  const heads = await page.evaluate(() => Array.from(document.head.children).map((e) =>
    e.tagName + ':' + (e.getAttribute('href') || e.getAttribute('src') || e.getAttribute('charset') || e.textContent)));
  assert.deepEqual(heads.slice(0, 5), ['META:utf-8', 'LINK:/css/iw.css', 'SCRIPT:/lib/jquery/jquery.min.js',
    'SCRIPT:/js/iw.js', 'TITLE:Página de teste']);
  assert.equal(heads[5], 'LINK:/files/test.css');  // "../files/" rewritten
  // Every control lies inside the submit form.
  assert.ok(await page.evaluate(() => document.getElementById('IWFORM').contains(document.getElementById('EDVALOR'))));
  await page.close();
});

test('a value set by script travels only after AddChangedControl; script clicks raise events', async () => {
  const page = await openMain();
  await page.fill('#EDNOME', 'Ana');  // typed by the user: on the list of changed controls
  await page.evaluate(() => { document.getElementById('EDSCRIPT').value = 'novo'; });
  await page.click('#BTNIMPRIMIR');
  await page.waitForFunction(() => document.getElementById('LBECHO').textContent !== '');
  assert.equal(await text(page, 'LBECHO'), 'nome=Ana|script=antigo');
  await page.evaluate(() => {
    document.getElementById('EDSCRIPT').value = 'novo';
    AddChangedControl('EDSCRIPT');
    BTNIMPRIMIR.click();  // the browser's global name for the element
  });
  await page.waitForFunction(() => document.getElementById('LBECHO').textContent.endsWith('novo'));
  assert.equal(await text(page, 'LBECHO'), 'nome=Ana|script=novo');
  await page.close();
});

test('reply scripts run in the order added, after the control updates, each on its own', async () => {
  const page = await openMain();
  await page.click('#BTNORDER');
  await page.waitForFunction(() => window.order.length >= 2);
  assert.deepEqual(await page.evaluate(() => window.order), ['s1:atualizado', 's2']);
  await page.close();
});

test('a load-time script runs once after the next rendering and not after the one that follows', async () => {
  const page = await openMain();
  await Promise.all([page.waitForNavigation(), page.click('#BTNINIT')]);
  await page.waitForFunction(() => document.getElementById('IW_LOCK').style.display === 'none');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('initRuns')), '1');
  await page.reload();
  await page.waitForFunction(() => document.getElementById('IW_LOCK').style.display === 'none');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('initRuns')), '1');
  await page.close();
});

test('releasing the top page shows the page below and runs its show handler again', async () => {
  const page = await openMain();
  assert.equal(await text(page, 'LBSHOWS'), 'shows=1');
  await Promise.all([page.waitForNavigation(), page.click('#BTNOPEN')]);
  assert.equal(await text(page, 'LBTITULO'), 'Segunda página');
  await Promise.all([page.waitForNavigation(), page.click('#BTNVOLTAR')]);
  assert.equal(await text(page, 'LBSHOWS'), 'shows=2');
  // Released during an asynchronous event: the browser is told to reload.
  await Promise.all([page.waitForNavigation(), page.click('#BTNOPEN')]);
  await Promise.all([page.waitForNavigation(), page.click('#BTNASYNCVOLTAR')]);
  await page.waitForSelector('#LBSHOWS');
  assert.equal(await text(page, 'LBSHOWS'), 'shows=3');
  await page.close();
});

test('two quick clicks in one session are served one after the other', async () => {
  const page = await openMain();
  await page.click('#BTNSLOW');
  await page.click('#BTNSLOW');
  assert.ok(await page.isVisible('#IW_BUSY'), 'busy indicator while the requests run');
  await page.waitForFunction(() => document.getElementById('LBSLOW').textContent.startsWith('count=2'));
  assert.equal(await text(page, 'LBSLOW'), 'count=2 max=1');
  await page.waitForFunction(() => document.getElementById('IW_BUSY').style.display === 'none');
  // Even two requests sent at once by hand are run one at a time.
  const replies = await page.evaluate(async () => {
    const body = 'IW_PAGE=' + document.getElementById('IW_PAGE').value +
      '&IW_TOKEN=' + document.getElementById('IW_TOKEN').value + '&IW_EVENT=BTNSLOW.DoOnAsyncClick';
    const send = () => fetch('/$/async', { method: 'POST', body,
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' } }).then((r) => r.text());
    return Promise.all([send(), send()]);
  });
  const all = replies.join(' ');
  assert.ok(all.includes('count=4 max=1'), all);
  await page.close();
});

test('a page class whose template file is missing renders at its design positions', async () => {
  const page = await openMain();
  await Promise.all([page.waitForNavigation(), page.click('#BTNNOTPL')]);
  const pos = await page.evaluate(() => {
    const b = document.getElementById('BTNFECHAR');
    const layout = document.querySelector('.iw-layout').getBoundingClientRect();
    const r = b.getBoundingClientRect();
    return { left: r.left - layout.left, top: r.top - layout.top, width: r.width };
  });
  assert.deepEqual(pos, { left: 100, top: 60, width: 90 });
  assert.ok(await page.isVisible('#EDLIVRE'));
  await Promise.all([page.waitForNavigation(), page.click('#BTNFECHAR')]);
  assert.ok(await page.isVisible('#BTNNOTPL'));
  await page.close();
});

test('a modal window shows its address in a frame and closes on Escape', async () => {
  const page = await openMain();
  await page.click('#BTNMODAL');
  await page.waitForSelector('#IWMODALWINDOW1');
  assert.equal(await page.textContent('#IWMODALWINDOW1 .iw-modal-title span'), 'Imprimir');
  const frame = page.frameLocator('#IWMODALWINDOW1 iframe');
  assert.equal(await frame.locator('#ola').textContent(), 'Olá do quadro');
  const size = await page.evaluate(() => {
    const r = document.getElementById('IWMODALWINDOW1').getBoundingClientRect();
    return [Math.round(100 * r.width / window.innerWidth), Math.round(100 * r.height / window.innerHeight)];
  });
  assert.deepEqual(size, [70, 95]);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#IWMODALWINDOW1', { state: 'detached' });
  await page.close();
});

test('a handler error becomes an alert with its message and the page stays', async () => {
  const page = await openMain();
  const message = await alertOf(page, () => page.click('#BTNERROR'));
  assert.equal(message, 'Falha de teste <b>&</b>');
  const shown = await alertOf(page, () => page.click('#BTNMESSAGE'));
  assert.equal(shown, 'Olá "mundo" </script>');
  assert.ok(await page.isVisible('#BTNERROR'));
  await page.close();
});

test('an unknown event or control name gets a clear error', async () => {
  const page = await openMain();
  const reply = await page.evaluate(async () => {
    const body = 'IW_PAGE=' + document.getElementById('IW_PAGE').value +
      '&IW_TOKEN=' + document.getElementById('IW_TOKEN').value + '&IW_EVENT=NOPE.DoOnAsyncClick';
    const r = await fetch('/$/async', { method: 'POST', body,
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' } });
    return [r.status, await r.json()];
  });
  assert.deepEqual(reply, [400, { error: 'Controle desconhecido nesta página: NOPE.' }]);
  const message = await alertOf(page, () => page.evaluate(() => IW.async('BTNIMPRIMIR', 'DoOnAsyncFoo')));
  assert.equal(message, 'Evento desconhecido: BTNIMPRIMIR.DoOnAsyncFoo.');
  await page.close();
});

test('a server that does not answer is reported on the page', async () => {
  const page = await openMain();
  await page.route('**/$/async', (route) => route.abort('connectionrefused'));
  await page.click('#BTNIMPRIMIR');
  await page.waitForSelector('#IW_NOANSWER', { state: 'visible' });
  assert.match(await page.textContent('#IW_NOANSWER'), /O servidor não respondeu/);
  await page.unroute('**/$/async');
  await page.click('#BTNIMPRIMIR');
  await page.waitForSelector('#IW_NOANSWER', { state: 'hidden' });
  await page.close();
});

test('an event the server did not take shows its message, and what it carried goes with the next one', async () => {
  const page = await openMain();
  await page.route('**/$/async', (route) => route.fulfill({
    status: 503, contentType: 'application/json; charset=utf-8',
    body: JSON.stringify({ error: 'A operação anterior ainda está aguardando o banco de dados, e este pedido não foi feito.' }),
  }));
  await page.fill('#EDNOME', 'Bia');
  const message = await alertOf(page, () => page.click('#BTNIMPRIMIR'));
  assert.match(message, /este pedido não foi feito/);
  assert.equal(await page.inputValue('#EDNOME'), 'Bia');
  await page.unroute('**/$/async');
  await page.click('#BTNIMPRIMIR');
  await page.waitForFunction(() => document.getElementById('LBECHO').textContent !== '');
  assert.equal(await text(page, 'LBECHO'), 'nome=Bia|script=antigo');
  await page.close();
});

test('the page is locked until loaded and while a submit is under way', async () => {
  const page = await openMain();
  assert.equal(await page.isVisible('#IW_LOCK'), false);
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/$/submit', async (route) => { await held; await route.continue(); });
  // Playwright waits for navigations before it looks again, so the page
  // reports its own lock right after the click that starts the submit.
  const lock = await page.evaluate(() => {
    BTNINIT.click();
    const el = document.getElementById('IW_LOCK');
    const r = el.getBoundingClientRect();
    return [getComputedStyle(el).display, r.width === window.innerWidth, r.height === window.innerHeight];
  });
  assert.deepEqual(lock, ['block', true, true]);
  const navigation = page.waitForNavigation();
  release();
  await navigation;
  await page.waitForFunction(() => document.getElementById('IW_LOCK').style.display === 'none');
  await page.close();
});

test('a data-bound input writes its field only when the text changed', async () => {
  const page = await openMain();
  assert.equal(await page.inputValue('#EDVALOR'), '150,00');
  await page.click('#EDVALOR');  // on the list, same text
  await page.click('#BTNVALOR');
  await page.waitForFunction(() => document.getElementById('LBVALOR').textContent.startsWith('writes'));
  assert.equal(await text(page, 'LBVALOR'), 'writes=0 valor=150,00');
  await page.fill('#EDVALOR', '99,90');
  await page.click('#BTNVALOR');
  await page.waitForFunction(() => document.getElementById('LBVALOR').textContent.startsWith('writes=1'));
  assert.equal(await text(page, 'LBVALOR'), 'writes=1 valor=99,90');
  // Enter in a text input does not submit the page.
  await page.press('#EDNOME', 'Enter');
  await page.waitForTimeout(200);
  assert.equal(await page.inputValue('#EDVALOR'), '99,90');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an asynchronous event after the session ended shows the ended-session page', async () => {
  const short = await startServer({ WEB_PAGE_TEST_SESSION_MS: '1000' });
  try {
    const page = await openMain(`http://127.0.0.1:${short.port}`);
    await page.waitForTimeout(2500);
    await page.click('#BTNIMPRIMIR');
    await page.waitForFunction(() => /sess\u00e3o expirou/i.test(document.body.textContent));
    await page.close();
  } finally {
    short.proc.kill('SIGTERM');
  }
});
