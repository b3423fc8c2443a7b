// The registry pages in a real browser against the real server and a Firebird
// database made for this file: patient search and registration (with new
// plans and cities through prompts), the doctor list, the day agenda list,
// the settings page, and the agenda page's navigation to them.
'use strict';

const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { query } = require('./support/clinic');
const { clinicForFile } = require('./support/clinic_for_file');
const { sweetAlert: shownSweetAlert } = require('./support/agenda_page');

// Today as the database and the pages write it (dd/mm/yyyy).
function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()}`;
}

const fixture = [
  "INSERT INTO UF (CODUF, SIGLA) VALUES (1, 'SP')",
  "INSERT INTO UF (CODUF, SIGLA) VALUES (2, 'RJ')",
  "INSERT INTO CIDADES (CODCIDADE, CODUF, NOME) VALUES (1, 1, 'SÃO PAULO')",
  "INSERT INTO CIDADES (CODCIDADE, CODUF, NOME) VALUES (2, 2, 'NITERÓI')",
  "SET GENERATOR GEN_CIDADES_ID TO 2",
  "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA, CODCIDADE) VALUES (1, 'CLÍNICA DOS OLHOS', 1)",
  "INSERT INTO MEDICOS (CODMEDICO, NOME, FONE, TEMPOMEDIO, VALORCONSULTA) VALUES (1, 'DR. ANTÔNIO LIMA', '(11) 3000-1000', 30, 150.00)",
  "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (2, 'DRA. BEATRIZ D''AVILA', 20, 150.50)",
  "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO) VALUES (3, 'DR. CARLOS SEM VALOR', 45)",
  "SET GENERATOR GEN_MEDICOS_ID TO 3",
  "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, 'UNIMED')",
  "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (2, 'AMIL')",
  "SET GENERATOR GEN_CONVENIOS_ID TO 2",
  "INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, 'CONSULTA')",
  "INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (2, 'RETORNO')",
  "SET GENERATOR GEN_TIPOATENDIMENTO_ID TO 2",
  "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '08:00', '18:00')",
  "SET GENERATOR GEN_CONFIGURACOES TO 1",
  "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, CODCONVENIO, NOME, FONE, DATANASC, SEXO) VALUES (1, 1, 1, 'MARIA D''AVILA', '(11) 3333-4444', '1980-05-10', 'F')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (2, 'JOÃO DA SILVA')",
  "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, CODCONVENIO, NOME) VALUES (3, 2, 2, 'ANA SOUZA')",
  "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, CODCONVENIO, NOME) VALUES (4, 1, 1, '<script>alert(1)</script>')",
  "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, NOME) VALUES (5, 1, 'JOSE   TRES ESPACOS')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (6, 'Maria Mistura')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (7, '<img src=x onerror=alert(2)>')",
  "SET GENERATOR GEN_PACIENTES TO 7",
  "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (1, 1, CURRENT_DATE)",
  "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, CODCONVENIO, CODTIPOATENDIMENTO, HORA, SITUACAO, VALOR) VALUES (1, 1, 1, 1, 1, '14:30', 'MC', 150)",
  "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, CODCONVENIO, CODTIPOATENDIMENTO, HORA, SITUACAO) VALUES (2, 1, 3, 2, 2, '08:05', 'MC')",
  "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, HORA, SITUACAO) VALUES (3, 1, '10:00', 'MC')",
  "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, SITUACAO) VALUES (4, 1, 2, 'MC')",
  "SET GENERATOR GEN_AGENDAMENTO TO 1",
  "SET GENERATOR GEN_HORASAGENDAMENTO TO 4",
];

const clinic = clinicForFile(fixture);
let page;
let asyncPosts;

beforeEach(async () => {
  page = await clinic.context.newPage();  // a session of its own
  asyncPosts = [];
  clinic.watchDialogs(page);
  page.on('request', (r) => { if (r.url().includes('/$/async')) asyncPosts.push(r.postData() || ''); });
  await page.goto(clinic.server.url);
  await ready();
  await page.waitForSelector('#calendar .fc-view');
});

// The page has loaded and the framework has unlocked it.
async function ready() {
  await page.waitForFunction(() => {
    const lock = document.getElementById('IW_LOCK');
    return document.readyState === 'complete' && (!lock || lock.style.display === 'none');
  });
}

// An action that submits the page; waits for the page that comes back.
async function submitting(action) {
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), action()]);
  await ready();
}

async function openFromMenu(id, marker) {
  await submitting(() => page.click(id));
  await page.waitForSelector(marker);
}

async function search(text) {
  await page.fill('#EDPESQUISA', text);
  await submitting(() => page.press('#EDPESQUISA', 'Enter'));
}

async function listedCodes() {
  return page.$$eval('#tabela-pacientes tbody tr.gradeX', (rows) =>
    rows.map((r) => r.cells[0].textContent.trim()).sort((a, b) => a - b));
}

const sweetAlert = () => shownSweetAlert(page);

async function closeSweetAlert() {
  await page.click('.sweet-alert.visible button.confirm');
  await page.waitForSelector('.sweet-alert.visible', { state: 'detached' }).catch(() => {});
  await page.waitForFunction(() => !document.querySelector('.sweet-alert.visible'));
}

function count(sql) {
  const rows = query(clinic.db, sql);
  return Number(Object.values(rows[0])[0]);
}

// ------------------------------------------------------------ patient search

test('patient search: empty first, 2 characters alert and keep the list, 3 search', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  assert.equal(await page.getAttribute('#EDPESQUISA', 'placeholder'), 'Digite o Nome e pressione Enter');
  assert.deepEqual(await listedCodes(), []);
  await search('mar');
  assert.deepEqual(await listedCodes(), ['1', '6']);
  await search('ma');
  const alert = await sweetAlert();
  assert.equal(alert.text, 'Digite no minímo 3 caracteres');
  await closeSweetAlert();
  assert.deepEqual(await listedCodes(), ['1', '6']);
  // Nothing went asynchronously but the search as one types, which may have
  // sent "mar" before Enter did (a loaded machine is slow to press it); it
  // never sends fewer than 3 characters.
  const others = asyncPosts.map((body) => new URLSearchParams(body)).filter((p) =>
    p.get('IW_EVENT') !== 'BTNPESQDIGITA.DoOnAsyncClick' || (p.get('EDPESQUISA') || '').length < 3);
  assert.deepEqual(others.map(String), []);
});

test('patient search: blanks, case, accents, apostrophe and percent', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  const cases = [
    ['   ', ['5']],
    ['maria', ['1', '6']],
    ['joão', ['2']],  // case and accents do not count
    ['joao', ['2']],
    ['JOÃO', ['2']],
    ['davila', ['1']],  // nor punctuation
    ["d'av", ['1']],
    ['mar%vila', ['1']],
  ];
  for (const [typed, codes] of cases) {
    await search(typed);
    assert.deepEqual(await listedCodes(), codes, `search '${typed}'`);
  }
});

test('patient search: names show as text, missing city and plan texts', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  await search('%%%');
  assert.equal((await listedCodes()).length, 7);
  const cells = async (code) => page.$$eval('#tabela-pacientes tbody tr.gradeX', (rows, c) => {
    const row = rows.find((r) => r.cells[0].textContent.trim() === c);
    return Array.from(row.cells).map((td) => td.textContent.trim());
  }, code);
  assert.deepEqual((await cells('4')).slice(1, 5), ['<script>alert(1)</script>', '', 'SÃO PAULO', 'UNIMED']);
  assert.deepEqual((await cells('7')).slice(1, 5), ['<img src=x onerror=alert(2)>', '', 'Cidade não informada', 'Não informado']);
  assert.deepEqual((await cells('1')).slice(1, 5), ["MARIA D'AVILA", '(11) 3333-4444', 'SÃO PAULO', 'UNIMED']);
  assert.equal(await page.$$eval('#tabela-pacientes img', (imgs) => imgs.length), 0);
  // The apostrophe does not break the row's button: it opens the patient.
  const row = page.locator('#tabela-pacientes tbody tr', { hasText: "MARIA D'AVILA" });
  await submitting(() => row.locator('button').click());
  assert.equal(await page.inputValue('#EDNOME'), "MARIA D'AVILA");
});

// --------------------------------------------------------- registration page

test('registration: a new patient is saved with its code and today, back to the list read again with a confirmation', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  await search('jose');
  const before = await listedCodes();
  await submitting(() => page.click('#novo-paciente'));
  await page.waitForSelector('#EDNOME');
  await page.fill('#EDNOME', 'JOSE CADASTRADO NOVO');
  await page.click('#EDDATANASC');
  await page.keyboard.type('02031990');
  await page.waitForFunction(() => document.getElementById('EDDATANASC').value === '02/03/1990');
  await page.selectOption('#EDSEXO', 'M');
  await page.selectOption('#EDCIDADE', '2');
  await submitting(() => page.click('#salvar'));
  await page.waitForSelector('#tabela-pacientes');
  assert.deepEqual(await sweetAlert(), { title: 'Paciente salvo', text: 'JOSE CADASTRADO NOVO foi salvo.' });
  await closeSweetAlert();
  assert.deepEqual(await listedCodes(), [...before, '8'].sort((a, b) => a - b));
  const rows = query(clinic.db, "SELECT CODPACIENTE, DATACAD, DATANASC, CODCIDADE, SEXO FROM PACIENTES WHERE NOME = 'JOSE CADASTRADO NOVO'");
  assert.equal(rows.length, 1);
  assert.equal(rows[0].CODPACIENTE, '8');
  assert.equal(rows[0].CODCIDADE, '2');
  assert.equal(rows[0].SEXO, 'M');
  assert.equal(count("SELECT COUNT(*) FROM PACIENTES WHERE NOME = 'JOSE CADASTRADO NOVO' AND DATACAD = CURRENT_DATE AND DATANASC = '1990-03-02'"), 1);
  await search('jose');
  assert.ok((await listedCodes()).includes('8'));
});

test('patient search as you type: the list follows the typed text without a page load', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  let loads = 0;
  page.on('load', () => { loads++; });
  await page.click('#EDPESQUISA');
  await page.keyboard.type('maria', { delay: 40 });
  await page.waitForFunction(() => document.querySelectorAll('#tabela-pacientes tbody tr.gradeX').length === 2);
  assert.deepEqual(await listedCodes(), ['1', '6']);
  await page.keyboard.type(' m', { delay: 40 });  // "maria m": blanks count on this page
  await page.waitForFunction(() => document.querySelectorAll('#tabela-pacientes tbody tr.gradeX').length === 1);
  assert.deepEqual(await listedCodes(), ['6']);
  assert.equal(loads, 0);
  assert.equal(await page.inputValue('#EDPESQUISA'), 'maria m');
  // The listed rows still open the registration page.
  await submitting(() => page.click('#tabela-pacientes tbody tr.gradeX button'));
  await page.waitForSelector('#EDNOME');
  assert.equal(await page.inputValue('#EDNOME'), 'Maria Mistura');
});

test('registration: cancel leaves no row; back keeps nothing stored', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  const total = count('SELECT COUNT(*) FROM PACIENTES');
  await submitting(() => page.click('#novo-paciente'));
  await page.fill('#EDNOME', 'NAO DEVE FICAR');
  await submitting(() => page.click('#cancelar'));
  await page.waitForSelector('#tabela-pacientes');
  assert.equal(count('SELECT COUNT(*) FROM PACIENTES'), total);

  await search('ana');
  await submitting(() => page.locator('#tabela-pacientes tbody tr', { hasText: 'ANA SOUZA' }).locator('button').click());
  await page.fill('#EDNOME', 'ANA DIGITADA');
  await submitting(() => page.click('#voltar'));
  await page.waitForSelector('#tabela-pacientes');
  assert.equal(query(clinic.db, 'SELECT NOME FROM PACIENTES WHERE CODPACIENTE = 3')[0].NOME, 'ANA SOUZA');
  await submitting(() => page.locator('#tabela-pacientes tbody tr', { hasText: 'ANA SOUZA' }).locator('button').click());
  assert.equal(await page.inputValue('#EDNOME'), 'ANA SOUZA');
});

test('registration: leaving the birth date updates the age; a wrong date is refused and kept', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  await search('joão'.toUpperCase());
  await submitting(() => page.locator('#tabela-pacientes tbody tr', { hasText: 'JOÃO DA SILVA' }).locator('button').click());
  assert.equal((await page.textContent('#LBIDADE')).trim(), '');
  const born = new Date();
  const years = 30;
  const date = `01/01/${born.getFullYear() - years}`;
  await page.click('#EDDATANASC');
  await page.keyboard.type(date.replace(/\//g, ''));
  const reply = page.waitForResponse((r) => r.url().includes('/$/async'));
  await page.press('#EDDATANASC', 'Tab');
  await reply;
  const expected = Math.trunc((Date.UTC(born.getFullYear(), born.getMonth(), born.getDate()) -
                               Date.UTC(born.getFullYear() - years, 0, 1)) / 86400000 / 365.25);
  await page.waitForFunction((e) => document.getElementById('LBIDADE').textContent.trim() === String(e), expected);

  await page.fill('#EDNOME', 'JOÃO ALTERADO');
  await page.fill('#EDDATANASC', '31/02/2020');
  await page.press('#EDDATANASC', 'Tab');
  let alert = await sweetAlert();
  assert.match(alert.text, /Data de nascimento: '31\/02\/2020'/);
  await closeSweetAlert();
  await submitting(() => page.click('#salvar'));
  alert = await sweetAlert();
  assert.match(alert.text, /Data de nascimento/);
  await closeSweetAlert();
  assert.equal(await page.inputValue('#EDDATANASC'), '31/02/2020');
  assert.equal(await page.inputValue('#EDNOME'), 'JOÃO ALTERADO');
  assert.equal(query(clinic.db, 'SELECT NOME FROM PACIENTES WHERE CODPACIENTE = 2')[0].NOME, 'JOÃO DA SILVA');
});

test('registration: a new plan goes to the end and becomes the patient\'s; cancel and empty send nothing', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  await search('ana');
  await submitting(() => page.locator('#tabela-pacientes tbody tr', { hasText: 'ANA SOUZA' }).locator('button').click());

  // Cancelled prompt: nothing reaches the server.
  await page.click('#novo-convenio');
  let alert = await sweetAlert();
  assert.equal(alert.title, 'Cadastrar Convenio');
  let posts = asyncPosts.length;
  await page.click('.sweet-alert.visible button.cancel');
  await page.waitForTimeout(1200);
  assert.equal(asyncPosts.length, posts);

  // Confirmed empty: "Digite alguma coisa!" and nothing sent.
  await page.click('#novo-convenio');
  await sweetAlert();
  posts = asyncPosts.length;
  await page.click('.sweet-alert.visible button.confirm');
  await page.waitForTimeout(800);
  alert = await sweetAlert();
  assert.equal(alert.title, 'Digite alguma coisa!');
  await closeSweetAlert();
  await page.waitForTimeout(600);
  assert.equal(asyncPosts.length, posts);

  // A real one.
  await page.click('#novo-convenio');
  await sweetAlert();
  await page.fill('.sweet-alert.visible input', 'BRADESCO SAÚDE');
  const reply = page.waitForResponse((r) => r.url().includes('/$/async') && (r.request().postData() || '').includes('BTNSALVACONV'));
  await page.click('.sweet-alert.visible button.confirm');
  await reply;
  await page.waitForFunction(() => {
    const s = document.getElementById('EDCONVENIO');
    return s && s.options[s.options.length - 1].text === 'BRADESCO SAÚDE';
  });
  const options = await page.$$eval('#EDCONVENIO option', (o) => o.map((x) => x.textContent));
  assert.deepEqual(options, ['Informe o Convenio', 'AMIL', 'UNIMED', 'BRADESCO SAÚDE']);
  assert.equal(await page.inputValue('#EDCONVENIO'), '3');
  assert.equal(count("SELECT COUNT(*) FROM CONVENIOS WHERE CODCONVENIO = 3 AND DESCRICAO = 'BRADESCO SAÚDE'"), 1);
  await submitting(() => page.click('#salvar'));
  assert.equal(count('SELECT CODCONVENIO FROM PACIENTES WHERE CODPACIENTE = 3'), 3);
});

test('registration: a new city gets the clinic\'s state and becomes the patient\'s', async () => {
  await openFromMenu('#menu-pacientes', '#tabela-pacientes');
  await search('maria');
  await submitting(() => page.locator('#tabela-pacientes tbody tr', { hasText: 'Maria Mistura' }).locator('button').click());
  await page.click('#nova-cidade');
  const alert = await sweetAlert();
  assert.equal(alert.title, 'Cadastrar Cidade');
  await page.fill('.sweet-alert.visible input', 'CAMPINAS');
  await page.click('.sweet-alert.visible button.confirm');
  await page.waitForFunction(() => {
    const s = document.getElementById('EDCIDADE');
    return s && s.value && s.options[s.selectedIndex].text === 'CAMPINAS';
  });
  const rows = query(clinic.db, "SELECT CODCIDADE, CODUF FROM CIDADES WHERE NOME = 'CAMPINAS'");
  assert.deepEqual(rows, [{ CODCIDADE: '3', CODUF: '1' }]);
  await submitting(() => page.click('#salvar'));
  assert.equal(count('SELECT CODCIDADE FROM PACIENTES WHERE CODPACIENTE = 6'), 3);
});

// --------------------------------------------------------------- doctor list

test('doctor list: fees with two decimals, filter in the browser, details of a doctor', async () => {
  await openFromMenu('#menu-medicos', '#tabela-medicos');
  const rows = await page.$$eval('#tabela-medicos tbody tr.gradeX', (r) =>
    r.map((tr) => Array.from(tr.cells).slice(0, 4).map((td) => td.textContent.trim())));
  assert.deepEqual(rows, [
    ['1', 'DR. ANTÔNIO LIMA', '(11) 3000-1000', '150,00'],
    ['2', "DRA. BEATRIZ D'AVILA", '', '150,50'],
    ['3', 'DR. CARLOS SEM VALOR', '', ''],
  ]);
  // The filter ignores case, accents and punctuation.
  const filtered = () => page.$$eval('#tabela-medicos tbody tr.gradeX', (r) =>
    r.map((tr) => tr.cells[1].textContent.trim()));
  await page.fill('#EDPESQUISA', 'antonio');
  assert.deepEqual(await filtered(), ['DR. ANTÔNIO LIMA']);
  await page.fill('#EDPESQUISA', 'davila');
  assert.deepEqual(await filtered(), ["DRA. BEATRIZ D'AVILA"]);
  // The table's own texts come in Portuguese.
  await page.fill('#EDPESQUISA', 'zzzz');
  assert.equal((await page.textContent('#tabela-medicos tbody')).trim(), 'Nenhum registro encontrado');
  const posts = asyncPosts.length;
  await page.fill('#EDPESQUISA', 'beatriz');
  await page.press('#EDPESQUISA', 'Enter');
  await page.waitForTimeout(500);
  assert.equal(asyncPosts.length, posts);
  assert.equal(await page.$$eval('#tabela-medicos tbody tr.gradeX', (r) => r.length), 1);
  await page.click('#tabela-medicos tbody tr.gradeX button');
  await page.waitForSelector('#jn_medico.in');
  assert.equal((await page.textContent('#medico-nome')).trim(), "DRA. BEATRIZ D'AVILA");
  assert.equal((await page.textContent('#medico-valor')).trim(), 'R$ 150,50');
});

// ------------------------------------------------------------ day agenda list

// The day list shows the doctor chosen in its own list.
async function showListOf(doctor) {
  await page.selectOption('#CBMEDLISTA', { label: doctor });
  await submitting(() => page.click('#mostrar-lista'));
}

test('day list: the calendar\'s doctor first; today of doctor 1, hh:nn, no row without time, free slots with both buttons', async () => {
  // Another doctor in the calendar first: the list opens on that doctor's day.
  await page.evaluate(() => { window.setaMedico(2); });
  await page.waitForNavigation({ waitUntil: 'load' }).catch(() => {});
  await ready();
  await openFromMenu('#menu-agenda-dia', '#tabela-agenda');
  assert.equal((await page.textContent('#LBTITULO')).trim(), `Agenda ${today()} - DRA. BEATRIZ D'AVILA`);
  await showListOf('DR. ANTÔNIO LIMA');
  assert.equal((await page.textContent('#LBTITULO')).trim(), `Agenda ${today()} - DR. ANTÔNIO LIMA`);
  const rows = await page.$$eval('#tabela-agenda tbody tr.gradeX', (r) =>
    r.map((tr) => ({ cells: Array.from(tr.cells).slice(0, 5).map((td) => td.textContent.trim()),
                     buttons: tr.cells[tr.cells.length - 1].querySelectorAll('button').length })));
  assert.deepEqual(rows, [
    { cells: ['08:05', 'ANA SOUZA', '', 'RETORNO', 'AMIL'], buttons: 2 },
    { cells: ['10:00', '', '', '', ''], buttons: 2 },
    { cells: ['14:30', "MARIA D'AVILA", '(11) 3333-4444', 'CONSULTA', 'UNIMED'], buttons: 2 },
  ]);
  // A free slot has nothing to cancel.
  await page.locator('#tabela-agenda tbody tr.gradeX').nth(1).locator('button.btn-danger').click();
  const alert = await sweetAlert();
  assert.equal(alert.title, 'Desmarcar consulta');
  assert.match(alert.text, /não tem consulta/);
  await closeSweetAlert();
  // Back: the agenda page shows the doctor opened last.
  await submitting(() => page.click('#voltar'));
  await page.waitForSelector('#calendar .fc-view');
  await page.waitForFunction(() => document.getElementById('nomemed').value.includes('BEATRIZ'));
  // "+": the agenda of the list's doctor on that day, that time chosen, as if
  // the time had been clicked in the calendar: while the 14:30 slot lasts
  // (30 minutes for this doctor: a walk-in still goes into the slot in
  // progress) the occupied time asks for an overbooking; from 15:00 on it is
  // a past time and refused.
  await openFromMenu('#menu-agenda-dia', '#tabela-agenda');
  await showListOf('DR. ANTÔNIO LIMA');
  const slotOver = () => { const d = new Date(); return d.getHours() * 60 + d.getMinutes() >= 15 * 60; };
  const overBefore = slotOver();
  await submitting(() => page.locator('#tabela-agenda tbody tr.gradeX').nth(2).locator('button.btn-info').click());
  await page.waitForFunction(() => document.getElementById('HORAAG').value === '14:30');
  assert.equal(await page.inputValue('#DATAAG'), today());
  await page.waitForFunction(() => document.getElementById('nomemed').value.includes('ANTÔNIO'));
  const past = 'Data e hora menor que a atual!!';
  if (overBefore) {
    for (let i = 0; i < 200 && clinic.dialogs.length === 0; i++) await page.waitForTimeout(25);
    assert.deepEqual(clinic.dialogs, [past]);
  } else if (!slotOver()) {
    const alert = await sweetAlert();
    assert.equal(alert.text, "14:30 já tem MARIA D'AVILA. Marcar um encaixe mesmo assim?");
  }
  // Across 15:00 either answer is right.
  clinic.dialogs = clinic.dialogs.filter((text) => text !== past);
});

// ------------------------------------------------------------------ settings

test('settings: changed hours reach the calendar of the same session, not the database; save stores them', async () => {
  assert.equal(await page.$$eval('#calendar .fc-slats tr[data-time="07:00:00"]', (r) => r.length), 0);
  await openFromMenu('#menu-configuracoes', '#EDHORAI');
  assert.equal(await page.inputValue('#EDHORAI'), '08:00:00');
  await page.fill('#EDHORAI', '07:00');
  await submitting(() => page.click('#voltar'));
  await page.waitForSelector('#calendar .fc-slats tr[data-time="07:00:00"]');
  assert.equal(query(clinic.db, 'SELECT HORAINICIAL FROM CONFIGURACOES')[0].HORAINICIAL, '08:00:00.0000');

  await openFromMenu('#menu-configuracoes', '#EDHORAI');
  assert.equal(await page.inputValue('#EDHORAI'), '07:00:00');
  await page.fill('#EDHORAF', '06:00');
  await submitting(() => page.click('#salvar'));
  let alert = await sweetAlert();
  assert.match(alert.text, /deve ser anterior/);
  await closeSweetAlert();
  assert.equal(await page.inputValue('#EDHORAF'), '06:00:00');
  await page.fill('#EDHORAF', '19:00');
  await submitting(() => page.click('#salvar'));
  alert = await sweetAlert();
  assert.equal(alert.title, 'Horários salvos');
  await closeSweetAlert();
  const row = query(clinic.db, 'SELECT HORAINICIAL, HORAFINAL FROM CONFIGURACOES')[0];
  assert.deepEqual(row, { HORAINICIAL: '07:00:00.0000', HORAFINAL: '19:00:00.0000' });
  // Put back for the other tests of this file.
  await page.fill('#EDHORAI', '08:00');
  await page.fill('#EDHORAF', '18:00');
  await submitting(() => page.click('#salvar'));
  await closeSweetAlert();
});
