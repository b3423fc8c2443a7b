// A printing program that hangs, against the real server: 70 receptionists
// press "Enviar para a impressora" (their own sessions, at the protocol level
// the page uses) while a stand-in printer hangs every print. Another desk's
// details dialog keeps its normal time meanwhile (no print holds a request
// worker); the two prints that started are ended at 20 s and their
// receptionists told so; the queued ones are told they wait their turn; once
// their sessions have ended those prints are not started at all; the
// operator's log names each; and a sheet left in the spool is told in
// words, its file named only in the log.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { createDatabase, startServer } = require('../browser/support/clinic');
const { Session } = require('../../bench/load/session');
const { Stats } = require('../../bench/load/stats');

const repo = path.resolve(__dirname, '..', '..');
const standIn = path.join(process.env.BUILD_DIR || path.join(repo, 'build'), 'tests', 'slow-printer');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const fixture = [
  "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA) VALUES (1, 'CLÍNICA IMPRESSORA PRESA')",
  "INSERT INTO CONFIGURACOES (CODCONF, HORAINICIAL, HORAFINAL) VALUES (1, '00:00', '23:59')",
  "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA) VALUES (1, 'DR. ANTÔNIO TESTE', 30, 150.00)",
  "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (1, 'JOANA DOS SANTOS')",
  "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (1, 1, CURRENT_DATE)",
  "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO) VALUES (3, 1, 1, '10:00', 'MC')",
];

const receptionists = 70;

// The text of the SweetAlert a reply's scripts show: swal("title", "text", "icon").
function alertText(reply) {
  const script = ((reply && reply.scripts) || []).find((s) => /swal\(/.test(s)) || '';
  const m = /swal\(\s*"(?:[^"\\]|\\.)*"\s*,\s*("(?:[^"\\]|\\.)*")/.exec(script);
  return m ? new Function(`return ${m[1]};`)() : script;
}

test('70 prints on a hung printer: other desks keep their time, prints end at 20 s, the left ones never start', async () => {
  const spool = fs.mkdtempSync(path.join(os.tmpdir(), 'hung-printer-'));
  fs.writeFileSync(path.join(spool, 'hold'), '');  // the stand-in hangs while it exists
  const db = createDatabase(fixture);
  const server = await startServer({
    db,
    env: {
      CLINIC_PRINTER_PROGRAM: standIn,
      CLINIC_PRINT_SPOOL: spool,
      CLINIC_SESSION_TIMEOUT_SECONDS: '10',
      CLINIC_MAX_SESSIONS_PER_ADDRESS: '200',
      CLINIC_MAX_CONNECTIONS_PER_ADDRESS: '200',
    },
  });
  const stats = new Stats();
  const desks = [];
  try {
    const bystander = new Session(server.url, stats);
    await bystander.open();
    const timeDetails = async () => {
      const t0 = Date.now();
      const body = new URLSearchParams({IW_PAGE: bystander.page, IW_TOKEN: bystander.token,
        IW_EVENT: 'BTNMOSTRAAG.DoOnAsyncClick', EDCOD: '3'}).toString();
      const r = await bystander.request('details', 'POST', '/$/async', body);
      assert.ok(r.status === 200 && r.text.includes('JOANA DOS SANTOS'),
        `details not shown: HTTP ${r.status} ${r.text.slice(0, 300)}\n${server.log.join('').slice(-2000)}`);
      return Date.now() - t0;
    };
    const normal = Math.max(...[await timeDetails(), await timeDetails(), await timeDetails()]);

    for (let i = 0; i < receptionists; i++) {
      const s = new Session(server.url, stats);
      await s.open();
      desks.push(s);
    }
    const t0 = Date.now();
    const answers = desks.map((s) =>
      s.event('print', 'BTNENVIAIMPRESSAO', { EDCOD: '3' }).then((reply) => ({ reply, ms: Date.now() - t0 })));

    // While every print is queued or hung, until the last answer: the
    // bystander's details as usual, once a second.
    let answered = false;
    const all = Promise.all(answers).then((r) => { answered = true; return r; });
    const during = [];
    while (!answered) {
      await sleep(1000);
      during.push(await timeDetails());
    }
    assert.ok(during.length >= 15, `${during.length} looks while the prints waited`);
    assert.ok(Math.max(...during) < Math.max(2000, 10 * normal),
      `details took ${during.join(', ')} ms with the printer hung (${normal} ms before)`);

    const got = await all;
    const texts = got.map((a) => alertText(a.reply));
    const ended = texts.filter((t) => t.startsWith('A impressora não respondeu em 20 segundos'));
    const queued = texts.filter((t) => t.startsWith('A ficha está na fila de impressão'));
    assert.equal(ended.length, 2, texts.join('\n'));
    assert.equal(queued.length, receptionists - 2, texts.join('\n'));
    // Every answer within the wait (20 s and a margin), none later.
    for (const a of got) assert.ok(a.ms < 30000, `an answer took ${a.ms} ms`);
    assert.ok(texts.every((t) => !t.includes('/')), 'no server folder in the receptionists\' answers');

    // The desks leave (their sessions time out); the prints still queued
    // are then never started.
    for (const s of desks) s.close();
    const log = () => server.log.join('');
    const notStarted = () => (log().match(/Impressão ficha 3: não iniciada, a sessão que a pediu terminou/g) || []).length;
    const killed = () => (log().match(/Impressão ficha 3: o programa de impressão \(.*\) não terminou em 20 s e foi encerrado/g) || []).length;
    for (let i = 0; i < 900 && notStarted() + killed() < receptionists; i++) {
      await sleep(100);
      if (i % 10 === 0) await bystander.details(3);  // the bystander stays
    }
    assert.equal(notStarted() + killed(), receptionists, log());
    assert.ok(killed() <= 6, `${killed()} hung prints started: those of ended sessions should not`);
    assert.ok(notStarted() >= receptionists - 6);
    bystander.close();
  } finally {
    for (const s of desks) s.close();
    await server.stop();
    fs.rmSync(spool, { recursive: true, force: true });
  }
});

test('a sheet left in the spool: the receptionist reads where in words, the operator the file', async () => {
  const spool = fs.mkdtempSync(path.join(os.tmpdir(), 'spooled-printer-'));
  // The stand-in answers slot 2 as spooled ("<spool>/consulta-2.pdf").
  const db = createDatabase([...fixture,
    "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, SITUACAO) VALUES (2, 1, 1, '11:00', 'MC')"]);
  const server = await startServer({ db, env: { CLINIC_PRINTER_PROGRAM: standIn, CLINIC_PRINT_SPOOL: spool } });
  try {
    const desk = new Session(server.url, new Stats());
    await desk.open();
    const text = alertText(await desk.event('print', 'BTNENVIAIMPRESSAO', { EDCOD: '2' }));
    assert.equal(text, 'Nenhuma impressora configurada: a ficha NÃO foi impressa e ficou na fila de ' +
      'impressão, guardada no computador servidor da clínica. Avise o responsável pelo computador da ' +
      'clínica para imprimi-la de lá.');
    assert.match(server.log.join(''),
      new RegExp(`Impressão ficha 2: sem impressora configurada, ficou em ${spool}/consulta-2\\.pdf`));
    desk.close();
  } finally {
    await server.stop();
    fs.rmSync(spool, { recursive: true, force: true });
  }
});
