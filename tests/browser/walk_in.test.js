// Browser tests of the walk-in patient: the real agenda-server on a database
// made for this file, driven by Debian's chromium through playwright-core.
// A patient nobody finds is registered from the booking search dialog and
// booked at the chosen time without a page load; the same name and birth
// date as a registered patient are warned about (open the existing one, or
// save anyway); the patient's appointments show in the registration page's
// history.
'use strict';

const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');

const { query } = require('./support/clinic');
const { clinicForFile } = require('./support/clinic_for_file');
const agendaPage = require('./support/agenda_page');

const fixture = [
  "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, 'CLÍNICA AVULSO')",
  "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '00:00:00', '23:59:00')",
  "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, 'DR. TESTE', 30, 150.00)",
  "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, 'UNIMED')",
  "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (2, 'AMIL')",
  "INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, 'CONSULTA')",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME, DATANASC) VALUES (1, 'JOÃO DA SILVA', '1970-04-03')",
  "SET GENERATOR GEN_PACIENTES TO 1",
];

const clinic = clinicForFile(fixture, { viewport: { width: 1366, height: 900 }, timeout: 60000 });
let page;
let loads;    // page loads after the first

beforeEach(async () => {
  page = await agendaPage.openAgendaPage(clinic.context, clinic.server.url);
  clinic.dialogs = page.dialogs;
  // Tomorrow: the evening times chosen are still ahead whatever the hour.
  await agendaPage.showDaysAhead(page, 1);
  loads = 0;
  page.on('load', () => { loads++; });
});

const waitIdle = () => agendaPage.waitIdle(page);

async function selectSlot(time) {
  await agendaPage.selectSlot(page, time);
  await page.locator('#pesqpac').waitFor({ state: 'visible' });
}

// Searches `text` in the booking dialog and waits for the answer.
async function searchPatient(text) {
  await page.fill('#EDPESQPAC', text);
  await page.press('#EDPESQPAC', 'Enter');
  await page.waitForSelector('#tab_pac1');
  await waitIdle();
}

async function openWalkIn() {
  await page.click('#BTNNOVOPACAG');
  await page.locator('#novopac').waitFor({ state: 'visible' });
  await waitIdle();
}

function patients(where) {
  return query(clinic.db, `SELECT CODPACIENTE, NOME, CELULAR, DATANASC, CODCONVENIO FROM PACIENTES ${where} ORDER BY CODPACIENTE`);
}

test('a patient nobody finds is registered and booked without leaving the agenda', async () => {
  await selectSlot('22:00:00');
  await searchPatient('Zélia Nova');
  await page.locator('#novopac-nenhum').waitFor({ state: 'visible' });
  await openWalkIn();
  assert.equal(await page.inputValue('#EDNOVONOME'), 'Zélia Nova');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'EDNOVONOME');

  // A blank name is refused in the page; what was typed stays.
  await page.fill('#EDNOVONOME', '   ');
  await page.fill('#EDNOVONASC', '05/06/1988');
  await page.click('#BTNSALVANOVOPAC');
  await page.waitForSelector('.sweet-alert.visible');
  assert.match(await page.textContent('.sweet-alert.visible p'), /Digite o nome do paciente/);
  await page.click('.sweet-alert.visible button.confirm');
  await page.waitForSelector('.sweet-alert.visible', { state: 'detached' }).catch(() => {});
  assert.equal(await page.inputValue('#EDNOVONASC'), '05/06/1988');
  assert.equal(patients("WHERE NOME LIKE 'Z%'").length, 0);

  await page.fill('#EDNOVONOME', 'Zélia Nova');
  await page.fill('#EDNOVOCEL', '(21) 98888-7777');
  await page.selectOption('#LKNOVOCONV', { label: 'AMIL' });
  await page.click('#BTNSALVANOVOPAC');
  await page.locator('#cadagenda').waitFor({ state: 'visible' });
  await waitIdle();
  assert.equal((await page.textContent('#cadagenda-paciente')).trim(), 'Zélia Nova');
  const saved = patients("WHERE NOME = 'Zélia Nova'");
  assert.equal(saved.length, 1);
  assert.equal(saved[0].CELULAR, '(21) 98888-7777');
  assert.equal(saved[0].CODCONVENIO, '2');

  await page.click('#salvar-agenda');
  await page.waitForSelector('.fc-event:has-text("Zélia Nova")');
  const booked = query(clinic.db, `SELECT H.HORA FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE H.CODPACIENTE = ${saved[0].CODPACIENTE} AND A.DATA = CURRENT_DATE + 1`);
  assert.equal(booked.length, 1);
  assert.match(booked[0].HORA, /^22:00/);
  // Everything up to the booking's save happened without a page load.
  assert.ok(loads <= 1, `${loads} page loads`);
});

test('the same name and birth date are warned about: open the existing one or save anyway', async () => {
  await selectSlot('21:00:00');
  await searchPatient('joao da silva');
  await openWalkIn();
  await page.fill('#EDNOVONOME', 'Joao da Silva');
  await page.fill('#EDNOVONASC', '03/04/1970');
  await page.click('#BTNSALVANOVOPAC');
  await page.waitForSelector('.sweet-alert.visible #abrir-paciente-igual');
  assert.match(await page.textContent('.sweet-alert.visible p'), /JOÃO DA SILVA.*código 1.*03\/04\/1970/s);
  // Open the existing one: the booking goes on with patient 1.
  await page.click('#abrir-paciente-igual');
  await page.locator('#cadagenda').waitFor({ state: 'visible' });
  await waitIdle();
  assert.equal((await page.textContent('#cadagenda-paciente')).trim(), 'JOÃO DA SILVA');
  assert.equal(patients("WHERE DATANASC = '1970-04-03'").length, 1);
  await page.click('#cadagenda button[data-dismiss="modal"].btn-default');
  await page.locator('#cadagenda').waitFor({ state: 'hidden' });

  // Save anyway.
  await selectSlot('20:00:00');
  await openWalkIn();
  await page.fill('#EDNOVONOME', 'Joao da Silva');
  await page.fill('#EDNOVONASC', '03/04/1970');
  await page.click('#BTNSALVANOVOPAC');
  await page.waitForSelector('.sweet-alert.visible #abrir-paciente-igual');
  await page.waitForTimeout(400);  // the alert's opening animation
  await page.click('.sweet-alert.visible button.confirm');
  await page.locator('#cadagenda').waitFor({ state: 'visible' });
  await waitIdle();
  assert.equal((await page.textContent('#cadagenda-paciente')).trim(), 'Joao da Silva');
  assert.equal(patients("WHERE DATANASC = '1970-04-03'").length, 2);
});

test('the registration page lists the patient\'s appointments, newest first', async () => {
  query(clinic.db, "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (90, 1, '2031-05-06')");
  query(clinic.db, "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO) VALUES (90, 90, 1, '09:30', 'MC')");
  query(clinic.db, "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (91, 1, '2024-01-02')");
  query(clinic.db, "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO) VALUES (91, 91, 1, '08:00', 'MC')");
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#menu-pacientes')]);
  await waitIdle();
  await page.fill('#EDPESQUISA', 'joão');
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.press('#EDPESQUISA', 'Enter')]);
  await waitIdle();
  const edit = page.locator('#tabela-pacientes tbody tr.gradeX', { hasText: 'JOÃO DA SILVA' }).locator('button, a').first();
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), edit.click()]);
  await waitIdle();
  const rows = await page.$$eval('#TBHISTORICO tbody tr', (trs) => trs.map((tr) => tr.children[0].textContent.trim()));
  const dated = rows.filter((d) => d === '06/05/2031' || d === '02/01/2024');
  assert.deepEqual(dated, ['06/05/2031', '02/01/2024']);
});
