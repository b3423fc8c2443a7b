// Timings and statuses of a load run: per event kind the count and the
// p50/p95/p99 latencies, the answers counted by HTTP status (0 for a
// connection error or a timeout), and the work done (`done`: pages drawn and
// bookings stored, what a stall is measured by: an instant 503 is no work).
// Single-threaded (node).
'use strict';

class Stats {
  constructor() {
    this.times = new Map();     // kind -> [ms]
    this.statuses = new Map();  // "kind status" -> count
    this.requests = 0;
    this.done = 0;  // pages drawn and bookings acknowledged
  }

  // A page drawn or a booking stored: the server did work.
  worked() { this.done++; }

  record(kind, ms, status) {
    if (!this.times.has(kind)) this.times.set(kind, []);
    this.times.get(kind).push(ms);
    const key = `${kind} ${status}`;
    this.statuses.set(key, (this.statuses.get(key) || 0) + 1);
    this.requests++;
  }

  // Answers with status >= 500 or no answer at all.
  failures() {
    let n = 0;
    for (const [key, count] of this.statuses) {
      const status = Number(key.split(' ')[1]);
      if (status === 0 || status >= 500) n += count;
    }
    return n;
  }

  summary() {
    const kinds = {};
    for (const [kind, list] of this.times) {
      const sorted = list.slice().sort((a, b) => a - b);
      const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
      kinds[kind] = { count: sorted.length, p50: +at(0.5).toFixed(1), p95: +at(0.95).toFixed(1), p99: +at(0.99).toFixed(1) };
    }
    return { requests: this.requests, kinds, statuses: Object.fromEntries(this.statuses) };
  }
}

module.exports = { Stats };
