// Checks the database after a load run against what the server acknowledged:
// every acknowledged booking stored exactly once, no time slot without its
// day row, no day row twice for one doctor and date, and no stored booking
// that was not acknowledged (one whose answer was lost in flight, e.g. when
// the server was killed, is allowed when `inFlight` holds it).
//
// Bookings are keys "medico|dd.mm.yyyy|hh:mm|paciente"; only days from
// `fromDate` (a Date) on are looked at, so the fixture's own rows stay out.
// Reads through isql (support/clinic.js); single-threaded (node).
'use strict';

const { query } = require('../../tests/browser/support/clinic');

function isoDay(d) {
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

function verify(db, { acknowledged, inFlight = new Set(), fromDate }) {
  const from = isoDay(fromDate);
  const problems = [];
  const rows = query(db, `SELECT a.CODMEDICO, EXTRACT(DAY FROM a.DATA) || '.' || EXTRACT(MONTH FROM a.DATA) || '.' || EXTRACT(YEAR FROM a.DATA) AS DIA,
      SUBSTRING(CAST(h.HORA AS VARCHAR(20)) FROM 1 FOR 5) AS HORA, h.CODPACIENTE
    FROM HORASAGENDAMENTO h JOIN AGENDAMENTO a ON a.CODAGENDAMENTO = h.CODAGENDAMENTO
    WHERE a.DATA >= DATE '${from}'`);
  const stored = new Map();
  for (const r of rows) {
    const [d, m, y] = r.DIA.split('.');
    const key = `${r.CODMEDICO}|${d.padStart(2, '0')}.${m.padStart(2, '0')}.${y}|${r.HORA}|${r.CODPACIENTE}`;
    stored.set(key, (stored.get(key) || 0) + 1);
  }
  let missing = 0, doubled = 0, unacknowledged = 0, inFlightStored = 0;
  for (const key of acknowledged) {
    const n = stored.get(key) || 0;
    if (n === 0) { missing++; if (missing <= 5) problems.push(`acknowledged but not stored: ${key}`); }
    if (n > 1) { doubled++; if (doubled <= 5) problems.push(`stored ${n} times: ${key}`); }
  }
  for (const [key] of stored) {
    if (acknowledged.has(key)) continue;
    if (inFlight.has(key)) { inFlightStored++; continue; }
    unacknowledged++;
    if (unacknowledged <= 5) problems.push(`stored but never acknowledged: ${key}`);
  }
  const orphans = query(db, `SELECT COUNT(*) AS N FROM HORASAGENDAMENTO h
    LEFT JOIN AGENDAMENTO a ON a.CODAGENDAMENTO = h.CODAGENDAMENTO WHERE a.CODAGENDAMENTO IS NULL`)[0].N;
  if (Number(orphans)) problems.push(`${orphans} time slots without their day row`);
  const dupDays = query(db, `SELECT CODMEDICO, DATA, COUNT(*) AS N FROM AGENDAMENTO
    GROUP BY CODMEDICO, DATA HAVING COUNT(*) > 1`);
  for (const d of dupDays.slice(0, 5)) problems.push(`day row ${d.N} times: doctor ${d.CODMEDICO} on ${d.DATA}`);
  return {
    ok: problems.length === 0,
    problems,
    counts: { acknowledged: acknowledged.size, stored: rows.length, missing, doubled, unacknowledged,
      inFlightStored, orphans: Number(orphans), duplicateDays: dupDays.length },
  };
}

module.exports = { verify, isoDay };
