'use strict';
const {createDatabase, startServer, launchBrowser, execSql} = require('./clinic');
(async () => {
  const db = createDatabase([
    'INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, \'00:00\', \'23:59\')',
    'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, \'DR. A\', 30, 150.00)',
  ]);
  const server = await startServer({db});
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    page.on('console', (m) => console.log('console:', m.text()));
    page.on('response', (r) => { if (r.url().includes('avisos') || r.url().includes('async')) console.log('resp', r.status(), r.url(), r.headers()['content-type']); });
    page.on('requestfailed', (r) => console.log('failed', r.url(), r.failure()));
    await page.goto(server.url);
    await page.waitForSelector('#calendar .fc-view');
    await page.waitForTimeout(1500);
    console.log(await page.evaluate(() => JSON.stringify({ao: typeof window.AgendaAoVivo, init: document.documentElement.outerHTML.match(/AgendaAoVivo[^;]*;/g)})));
  } finally {
    await browser.close();
    console.log(server.log.join('').slice(-2000));
    await server.stop();
  }
})();
