// Values typed as people type them, in a real browser against the real
// server: the fee takes "150", "150,5", "R$ 150,00" and "1.250,00" and shows
// as "180,50" in the booking dialog, the details and the doctor list; a fee
// that is not an amount is refused in the page's own alert (no browser
// alert), nothing stored, what was typed kept; a date field takes digits and
// shows dd/mm/aaaa as they are typed, an impossible date is refused naming
// the field; and text that is not UTF-8 (sent from outside) in a name, a
// search or a note is refused naming the field, nothing stored, not blamed
// on the database.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {createDatabase, startServer, openContext, closeAll, query} = require('./support/clinic');
const {openAgendaPage, waitIdle, selectSlot, choosePatient, showDaysAhead, sweetAlert} =
    require('./support/agenda_page');
const {Session} = require('../../bench/load/session');
const {Stats} = require('../../bench/load/stats');

const fixture = [
  'INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, \'CLÍNICA DIGITAÇÃO\')',
  'INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, \'08:00\', \'20:00\')',
  'INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, \'DRA. BEATRIZ COSTA\', 30, 180.50)',
  'INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, \'UNIMED\')',
  'INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, \'CONSULTA\')',
  'INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, \'ANA DA SILVA\')',
  'SET GENERATOR GEN_PACIENTES TO 1',
];

let db;
let server;
let context;
let page;

before(async () => {
  db = createDatabase(fixture);
  server = await startServer({db});
  context = await openContext({viewport: {width: 1366, height: 768}});
  page = await openAgendaPage(context, server.url);
  await showDaysAhead(page, 2);
});

after(() => closeAll({context, server}));

const fees = () => query(db, 'SELECT H.HORA, H.VALOR FROM HORASAGENDAMENTO H ORDER BY H.HORA');

async function closeSweetAlert() {
  await page.click('.sweet-alert.visible button.confirm');
  await page.waitForFunction(() => !document.querySelector('.sweet-alert.visible'));
}

test('the fee: typed as people write it, shown as 180,50, refused in the page\'s own alert', async () => {
  const cases = [['08:00:00', '150', '150'], ['09:00:00', '150,5', '150.5'], ['10:00:00', 'R$ 150,00', '150'],
    ['11:00:00', '1.250,00', '1250']];
  for (const [time, typed, stored] of cases) {
    await selectSlot(page, time);
    await choosePatient(page, 'ana');
    assert.equal(await page.inputValue('#EDVALOR'), '180,50', 'the doctor\'s fee as the clinic writes it');
    await page.fill('#EDVALOR', typed);
    await Promise.all([page.waitForNavigation({waitUntil: 'load'}), page.click('#salvar-agenda')]);
    await waitIdle(page);
    const row = fees().find((r) => r.HORA.startsWith(time));
    assert.ok(row, `${typed}: nothing stored`);
    assert.equal(Number(row.VALOR), Number(stored), typed);
  }

  // Not an amount: the page's own alert in Portuguese; nothing stored, the
  // dialog and the text stay.
  await selectSlot(page, '12:00:00');
  await choosePatient(page, 'ana');
  await page.fill('#EDVALOR', 'R$ cento e cinquenta');
  await page.click('#salvar-agenda');
  const alert = await sweetAlert(page);
  assert.equal(alert.title, 'Valor (R$)');
  assert.equal(alert.text,
      'O valor "R$ cento e cinquenta" não é um valor em reais. Digite o valor como 150 ou 150,50, por exemplo.');
  await closeSweetAlert();
  assert.equal(await page.inputValue('#EDVALOR'), 'R$ cento e cinquenta');
  assert.ok(await page.isVisible('#cadagenda'));
  assert.equal(fees().length, cases.length);
  // Left, a typed fee shows as the clinic writes it.
  await page.fill('#EDVALOR', '99,9');
  await page.focus('#MEMOOBS');
  assert.equal(await page.inputValue('#EDVALOR'), '99,90');
  await page.click('#cadagenda .modal-footer button[data-dismiss="modal"]');
  await page.locator('#cadagenda').waitFor({state: 'hidden'});
  assert.deepEqual(page.dialogs, [], 'no browser alert');

  // The details and the doctor list show two decimals and thousands points.
  await page.locator('.fc-event', {hasText: 'ANA DA SILVA'}).nth(3).dblclick();
  await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
  await page.waitForFunction(() => document.getElementById('AGHORA').textContent.trim() === '11:00');
  assert.equal((await page.textContent('#AGVALOR')).trim(), '1.250,00');
  await page.click('#jn_mostraagenda .modal-footer button[data-dismiss="modal"]');
  await page.locator('#jn_mostraagenda').waitFor({state: 'hidden'});
  await Promise.all([page.waitForNavigation({waitUntil: 'load'}), page.click('#menu-medicos')]);
  await page.waitForSelector('#tabela-medicos');
  const shown = await page.$$eval('#tabela-medicos tbody tr', (trs) => trs.map((tr) => tr.children[3].textContent.trim()));
  assert.deepEqual(shown, ['180,50']);
  page = await openAgendaPage(context, server.url);
  await showDaysAhead(page, 2);
});

test('a birth date is typed as digits and shown as dd/mm/aaaa; an impossible one is refused naming the field', async () => {
  await selectSlot(page, '14:00:00');
  await page.locator('#pesqpac').waitFor({state: 'visible'});
  await page.fill('#EDPESQPAC', 'Otávio Novo');
  await page.press('#EDPESQPAC', 'Enter');
  await page.locator('#novopac-nenhum').waitFor({state: 'visible'});
  await page.click('#BTNNOVOPACAG');
  await page.locator('#novopac').waitFor({state: 'visible'});
  await waitIdle(page);
  await page.click('#EDNOVONASC');
  await page.keyboard.type('3102', {delay: 30});
  assert.equal(await page.inputValue('#EDNOVONASC'), '31/02');
  await page.keyboard.type('1980', {delay: 30});
  assert.equal(await page.inputValue('#EDNOVONASC'), '31/02/1980');
  await page.click('#BTNSALVANOVOPAC');
  const refused = await sweetAlert(page);
  assert.match(refused.text, /Data de nascimento/);
  assert.match(refused.text, /31\/02\/1980/);
  await closeSweetAlert();
  assert.equal(query(db, 'SELECT COUNT(*) AS N FROM PACIENTES')[0].N, '1');

  await page.fill('#EDNOVONASC', '');
  await page.click('#EDNOVONASC');
  await page.keyboard.type('15031980', {delay: 30});
  assert.equal(await page.inputValue('#EDNOVONASC'), '15/03/1980');
  await page.click('#BTNSALVANOVOPAC');
  await page.locator('#cadagenda').waitFor({state: 'visible'});
  await waitIdle(page);
  const saved = query(db, 'SELECT NOME, DATANASC FROM PACIENTES WHERE CODPACIENTE > 1');
  assert.deepEqual(saved.map((p) => [p.NOME, p.DATANASC]), [['Otávio Novo', '1980-03-15']]);
  await page.click('#cadagenda .modal-footer button[data-dismiss="modal"]');
  await page.locator('#cadagenda').waitFor({state: 'hidden'});

  // "Remarcar": the new date as digits; an impossible one named.
  await page.locator('.fc-event', {hasText: 'ANA DA SILVA'}).first().dblclick();
  await page.locator('#jn_mostraagenda').waitFor({state: 'visible'});
  await waitIdle(page);
  await page.click('#BTNREMARCAR');
  await page.fill('#remarcar-data', '');
  await page.keyboard.type('30022031', {delay: 30});
  assert.equal(await page.inputValue('#remarcar-data'), '30/02/2031');
  await page.click('#remarcar-confirmar');
  const remarcar = await sweetAlert(page);
  assert.equal(remarcar.title, 'Nova data');
  assert.match(remarcar.text, /30\/02\/2031 não existe/);
  await closeSweetAlert();
  assert.deepEqual(page.dialogs, [], 'no browser alert');
});

test('text that is not UTF-8 in a name, a search or a note: refused naming the field, nothing stored', async () => {
  const desk = new Session(server.url, new Stats());
  await desk.open();
  const before = query(db, 'SELECT COUNT(*) AS N FROM PACIENTES')[0].N;
  // The raw body as a probe from outside sends it: %E3 alone is no UTF-8.
  // Any event carries the fields changed with it.
  const post = async (field) => {
    const body = `IW_PAGE=${desk.page}&IW_TOKEN=${desk.token}&IW_EVENT=BTNPESQPAC.DoOnAsyncClick&${field}=jo%E3o`;
    const r = await desk.request('probe', 'POST', '/$/async', body);
    // What the page would show: the reply's error, alert or scripts.
    try {
      const d = JSON.parse(r.text);
      return [d.error, d.alert, ...(d.scripts || [])].filter(Boolean).join('\n');
    } catch (e) {
      return r.text;
    }
  };
  for (const [field, name] of [['EDPESQPAC', 'Pesquisar paciente'], ['EDNOVONOME', 'Nome'],
    ['MEMOOBS', 'Observações']]) {
    const answer = await post(field);
    assert.ok(answer.includes(`O texto digitado em "${name}" tem caracteres inválidos`), `${field}: ${answer}`);
    assert.doesNotMatch(answer, /Banco de dados/, field);
  }
  assert.equal(query(db, 'SELECT COUNT(*) AS N FROM PACIENTES')[0].N, before);
  desk.close();
});
