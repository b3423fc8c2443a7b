// One receptionist's browser, spoken at the protocol level the pages use
// (wwwroot/js/iw.js): a cookie of its own, one kept-alive connection, the
// page's serial number from IW.start, asynchronous events posted to /$/async
// and ordinary submits to /$/submit followed by the page again.
//
//   const s = new Session(url, stats);  await s.open();
//   await s.book({ medico, paciente, data, hora });   // true when acknowledged
//   await s.search('ana');  await s.details(cod);  await s.print(cod);
//
// Every request is timed into `stats` (see stats.js) under its event kind.
// Used by load.js and the reliability tests; single-threaded (node).
'use strict';

const http = require('node:http');

// The scripts a page runs when it loads: the "init" list of its IW.start
// call (JSON, so every quote inside them is escaped there).
function pageScripts(page) {
  const m = /IW\.start\((\{.*\})\);<\/script>/s.exec(page);
  if (!m) return [];
  try {
    return JSON.parse(m[1]).init || [];
  } catch (e) {
    return ['alert("página ilegível")'];
  }
}

// Whether scripts a reply runs tell the user something was refused: a
// message (alert, SweetAlert) or the question about an overbooking.
function refusal(scripts) {
  const list = Array.isArray(scripts) ? scripts : [String(scripts)];
  return list.some((s) => /\b(alert|swal)\(|confirmaEncaixe\(/.test(s));
}

class Session {
  constructor(url, stats) {
    this.base = new URL(url);
    this.stats = stats;
    this.agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    this.cookie = '';
    this.page = '';
    this.lost = 0;  // requests that got no answer (connection error or timeout)
  }

  close() { this.agent.destroy(); }

  // One HTTP exchange; resolves { status, headers, text }. Network errors and
  // timeouts count as status 0.
  request(kind, method, path, body) {
    const started = process.hrtime.bigint();
    return new Promise((resolve) => {
      const headers = { Host: this.base.host };
      if (this.cookie) headers.Cookie = this.cookie;
      if (body !== undefined) {
        headers['Content-Type'] = 'application/x-www-form-urlencoded; charset=UTF-8';
        headers['Content-Length'] = Buffer.byteLength(body);
        // A browser's posts come from the page's own origin.
        headers.Origin = this.base.origin;
      }
      const req = http.request({
        host: this.base.hostname, port: this.base.port, method, path, headers, agent: this.agent,
        timeout: 30000,
      }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const sid = (res.headers['set-cookie'] || []).map((c) => /^SID=([^;]*)/.exec(c)).find(Boolean);
          if (sid) this.cookie = sid[1] ? `SID=${sid[1]}` : '';
          const ms = Number(process.hrtime.bigint() - started) / 1e6;
          this.stats.record(kind, ms, res.statusCode);
          resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString() });
        });
        res.on('error', () => done(0));
      });
      const done = (status) => {
        this.lost++;
        this.stats.record(kind, Number(process.hrtime.bigint() - started) / 1e6, status);
        resolve({ status, headers: {}, text: '' });
      };
      req.on('timeout', () => req.destroy(new Error('timeout')));
      req.on('error', () => done(0));
      if (body !== undefined) req.write(body);
      req.end();
    });
  }

  // The active page; takes its serial number. Resolves the page's text.
  async open() {
    const r = await this.request('page', 'GET', '/');
    const m = /IW\.start\(\{"page":(\d+),"token":"([^"]*)"/.exec(r.text);
    if (r.status !== 200 || !m) throw new Error(`page not shown (HTTP ${r.status})`);
    this.stats.worked();
    this.page = m[1];
    this.token = m[2];  // the rendering's page token, posted with every event
    return r.text;
  }

  // An asynchronous event of control `id` with the given control values.
  // Resolves the reply's JSON (null when the reply is not JSON); a reply
  // asking for the page again reloads it.
  async event(kind, id, values = {}) {
    const params = new URLSearchParams({ IW_PAGE: this.page, IW_TOKEN: this.token, IW_EVENT: `${id}.DoOnAsyncClick`, ...values });
    const r = await this.request(kind, 'POST', '/$/async', params.toString());
    if (r.status !== 200) return null;
    let data = null;
    try { data = JSON.parse(r.text); } catch (e) { return null; }
    if (data.reload) await this.open();
    return data;
  }

  // An ordinary submit of control `id`; resolves the page shown after it.
  async submit(kind, id, values = {}) {
    const params = new URLSearchParams({ IW_PAGE: this.page, IW_TOKEN: this.token, IW_ACTION: id, ...values });
    const r = await this.request(kind, 'POST', '/$/submit', params.toString());
    if (r.status !== 303) return null;
    return this.open();
  }

  // The booking as the agenda page does it: the time chosen, the patient
  // searched and picked, the dialog's defaults, the save. Acknowledged when
  // the page shown after the save carries no message.
  async book({ medico, paciente, data, hora, pesquisa }) {
    const when = { DATAAG: data, HORAAG: hora };
    if (!(await this.event('janpac', 'BTNJANPAC', when))) return false;
    if (pesquisa && !(await this.event('search', 'BTNPESQPAC', { EDPESQPAC: pesquisa }))) return false;
    const opened = await this.event('cadagenda', 'BTNCADAGENDA',
      { EDCODMEDAG: String(medico), EDCODPAC: String(paciente), ...when });
    if (!opened || opened.error || refusal(opened.scripts || [])) return false;
    const page = await this.submit('save', 'BTNSALVAAGENDA');
    if (page === null) return false;
    // A message, or the question about an overbooking: nothing was stored.
    return !refusal(pageScripts(page));
  }

  async search(text) { return this.event('search', 'BTNPESQPAC', { EDPESQPAC: text }); }

  async details(cod) { return this.event('details', 'BTNMOSTRAAG', { EDCOD: String(cod) }); }

  // The print button, then the sheet the window shows.
  async print(cod) {
    const reply = await this.event('print', 'BTNIMPRIMIR', { EDCOD: String(cod) });
    const pdf = reply && /\/?(pdf\/[A-Za-z0-9_.-]+\.pdf)/.exec(JSON.stringify(reply));
    if (!pdf) return null;
    return this.request('pdf', 'GET', `/${pdf[1]}`);
  }
}

// One request on a connection of its own, as a browser makes after a
// silence (no cookie unless given); resolves its status, 0 when it got no
// answer within 30 s.
function requestOnce(url, { method = 'GET', path = '/', headers = {}, localAddress } = {}) {
  const base = new URL(url);
  return new Promise((resolve) => {
    const req = http.request({ host: base.hostname, port: base.port, method, path, headers, agent: false,
      localAddress, timeout: 30000 }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', () => resolve(0));
    req.end();
  });
}

module.exports = { Session, pageScripts, refusal, requestOnce };
