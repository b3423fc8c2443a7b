// db_bench: the database layer against Firebird's bare C++ interface, embedded,
// on the benchmark data set (clinic-setup --bench). Prints four ratios:
//   1. creating a session data module (attach + creation handler) while
//      another attachment is open, against a bare attach;
//   2. Agendamento on an existing day agenda, against the bare select;
//   3. opening and fetching 10,000 HORASAGENDAMENTO rows into a dataset,
//      against the same statement fetched with the bare interface;
//   4. resident memory per open data module (500 open), against a bare
//      attachment (500 open).
// Each measurement runs in a fresh process (this program started again with
// an argument vector), so one cannot warm or pollute the other's memory.
//
//   db_bench [database]     (default: a new bench database in a temp folder)
#include <firebird/Interface.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../timing.h"
#include "clinic_db_setup.h"
#include "data/settings.h"
#include "rtl/executable_folder.h"
#include "data/UserSessionUnit.h"
#include "rtl/datetime.h"
#include "rtl/process.h"

using namespace Firebird;
using Clock = std::chrono::steady_clock;

namespace {

// The settings of the environment, read once (defaults beside this program).
const data::Settings& BenchSettings() {
  // The static local is built on the first call only; later calls return the same object, so the
  // settings file is read at most once per process.
  static const data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
  return settings;
}

// The database path that every attachment and data module in this process opens: argv[2] in a
// child mode, or a path chosen in main before the child processes are started.
std::string g_path;

IMaster* master() {
  return fb_get_master_interface();
}

// Builds the database parameter block with user name, password and the UTF8 character set. The
// bytes are copied into a vector before the builder is disposed, so callers can pass the block to
// any number of attaches.
std::vector<unsigned char> Dpb() {
  ThrowStatusWrapper st(master()->getStatus());
  IXpbBuilder* b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  b->insertString(&st, isc_dpb_user_name, BenchSettings().database.user.c_str());
  b->insertString(&st, isc_dpb_password, BenchSettings().database.password.c_str());
  b->insertString(&st, isc_dpb_lc_ctype, "UTF8");
  std::vector<unsigned char> v(b->getBuffer(&st), b->getBuffer(&st) + b->getBufferLength(&st));
  b->dispose();
  st.dispose();
  return v;
}

IAttachment* BareAttach(ThrowStatusWrapper& st, IProvider* prov,
                        const std::vector<unsigned char>& dpb) {
  // Each call opens a new attachment, which the caller must detach.
  return prov->attachDatabase(&st, g_path.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
}

ITransaction* BareTransaction(ThrowStatusWrapper& st, IAttachment* att) {
  // Read committed with rec_version and nowait: these are the same three options CreationSteps
  // gives the dataset transaction, so both sides run under equal transaction settings.
  const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
  return att->startTransaction(&st, sizeof tpb, tpb);
}

using bench::Median;
using bench::Us;

// statm lists sizes in pages, and its second field is the resident set. Multiplying by the page
// size in KB gives KB, for example 1000 pages × (4096 / 1024) = 4000 KB. If the file cannot be
// read, both fields stay 0 and the result is 0.
long RssKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The creation handler's work done with the bare interface: attach, start
// the two transactions, prepare, run and fetch the four statements. Returns
// the attachment (statements kept prepared, as the module keeps them).
const char* const kCreationSql[] = {
    "select * from EMPRESA", "select * from TIPOATENDIMENTO\nORDER BY DESCRICAO",
    "select * from CONVENIOS\nORDER BY DESCRICAO", "select * from CONFIGURACOES"};
// Holds what BareCreation opens. BareClose releases it: the four statements first, then both
// transactions, then the attachment.
struct BareSession {
  IAttachment* att = nullptr;
  ITransaction* tr[2] = {nullptr, nullptr};
  IStatement* stmts[4] = {};
};
// Statement k runs on tr[0], except k == 2 (CONVENIOS), which runs on tr[1]. Each statement is
// prepared in dialect 3 with its metadata prefetched, then fetched to the end into one buffer
// sized by the output message. The cursor is closed, but the statement stays prepared.
BareSession BareCreation(ThrowStatusWrapper& st, IProvider* prov,
                         const std::vector<unsigned char>& dpb) {
  BareSession b;
  b.att = BareAttach(st, prov, dpb);
  b.tr[0] = BareTransaction(st, b.att);
  b.tr[1] = BareTransaction(st, b.att);
  for (int k = 0; k < 4; ++k) {
    ITransaction* t = b.tr[k == 2 ? 1 : 0];
    b.stmts[k] =
        b.att->prepare(&st, t, 0, kCreationSql[k], 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* out = b.stmts[k]->getOutputMetadata(&st);
    std::vector<unsigned char> buf(out->getMessageLength(&st));
    IResultSet* rs = b.stmts[k]->openCursor(&st, t, nullptr, nullptr, out, 0);
    // Rows are read and thrown away; only the cost of fetching them is measured.
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
    }
    rs->close(&st);
    out->release();
  }
  return b;
}
// Statements are freed before their transactions end, and the transactions are rolled back because
// nothing was written. The attachment is detached last.
void BareClose(ThrowStatusWrapper& st, BareSession& b) {
  for (IStatement* s : b.stmts) s->free(&st);
  for (ITransaction* t : b.tr) t->rollback(&st);
  b.att->detach(&st);
}

// --- 1. attach vs session creation -------------------------------------------
void MeasureCreation() {
  // Creation cost for three variants under the same conditions: bare attach, bare attach plus the
  // creation handler's statements, and the data module.
  ThrowStatusWrapper st(master()->getStatus());
  IProvider* prov = master()->getDispatcher();
  const auto dpb = Dpb();
  // This second attachment stays open through every round and is detached only after the printout.
  IAttachment* other = BareAttach(st, prov, dpb);  // "while another session is attached"
  // One module is built before timing, so first-use costs fall outside the rounds; it lives until
  // the function returns.
  TIWUserSession warm(g_path, BenchSettings().database.user, BenchSettings().database.password);
  // Each round averages 30 creations into one sample, and the median of the 7 samples is reported,
  // so a few slow rounds do not move the result.
  constexpr int kRounds = 7, kPerRound = 30;
  std::vector<double> bare, bareWork, module;
  for (int r = 0; r < kRounds; ++r) {
    double sum = 0;
    for (int i = 0; i < kPerRound; ++i) {
      const auto t0 = Clock::now();
      IAttachment* a = BareAttach(st, prov, dpb);
      // Only the attach is timed; the detach on the next line is not.
      sum += Us(Clock::now() - t0);
      a->detach(&st);
    }
    bare.push_back(sum / kPerRound);
    sum = 0;
    for (int i = 0; i < kPerRound; ++i) {
      const auto t0 = Clock::now();
      BareSession b = BareCreation(st, prov, dpb);
      // BareClose is left outside the timed span, matching the untimed detach above.
      sum += Us(Clock::now() - t0);
      BareClose(st, b);
    }
    bareWork.push_back(sum / kPerRound);
    sum = 0;
    for (int i = 0; i < kPerRound; ++i) {
      const auto t0 = Clock::now();
      // `s` is destroyed at the end of each iteration, after the clock has been read, so the
      // teardown of the module is not counted.
      auto s = std::make_unique<TIWUserSession>(g_path, BenchSettings().database.user,
                                                BenchSettings().database.password);
      sum += Us(Clock::now() - t0);
    }
    module.push_back(sum / kPerRound);
  }
  other->detach(&st);
  // Ratio of medians, for example 2300 us / 2000 us = 1.15.
  std::printf("creation: bare attach %.0f us, data module %.0f us, ratio %.2f (target <= 1.2)\n",
              Median(bare), Median(module), Median(module) / Median(bare));
  std::printf("creation: bare attach + the same 4 statements %.0f us, data module ratio %.2f\n",
              Median(bareWork), Median(module) / Median(bareWork));
}

// Where the creation handler's time goes (for tuning).
void CreationSteps() {
  // Slot meanings in t: 0 is attach, 1 is start transaction, 2 to 5 are the four prepares, and 6
  // is the sum of the four opens. Each slot is divided by kN to print a per-creation average.
  ThrowStatusWrapper st(master()->getStatus());
  IProvider* prov = master()->getDispatcher();
  IAttachment* other = BareAttach(st, prov, Dpb());
  std::vector<double> t(8, 0);
  constexpr int kN = 30;
  for (int i = 0; i < kN; ++i) {
    // A fresh database and transaction pair every iteration, destroyed at the end of it, so every
    // attach is a cold one for this pair.
    db::TIBDatabase Db("Db");
    db::TIBTransaction Tr("Tr");
    Db.DatabaseName = g_path;
    Db.Params.Add("user_name=" + BenchSettings().database.user);
    Db.Params.Add("password=" + BenchSettings().database.password);
    // The database and the transaction are linked both ways before Open.
    Db.SetDefaultTransaction(&Tr);
    Tr.SetDefaultDatabase(&Db);
    Tr.Params.Add("read_committed");
    Tr.Params.Add("rec_version");
    Tr.Params.Add("nowait");
    auto t0 = Clock::now();
    Db.Open();
    t[0] += Us(Clock::now() - t0);
    t0 = Clock::now();
    Tr.StartTransaction();
    t[1] += Us(Clock::now() - t0);
    const char* sqls[] = {
        "select * from EMPRESA", "select * from TIPOATENDIMENTO ORDER BY DESCRICAO",
        "select * from CONVENIOS ORDER BY DESCRICAO", "select * from CONFIGURACOES"};
    for (int k = 0; k < 4; ++k) {
      // Each query is destroyed after its open, before the next statement is prepared.
      db::TIBQuery q("Q");
      q.SetDatabase(&Db);
      q.SQL.Add(sqls[k]);
      t0 = Clock::now();
      q.Prepare();
      t[2 + k] += Us(Clock::now() - t0);
      t0 = Clock::now();
      q.Open();
      t[6] += Us(Clock::now() - t0);
    }
  }
  std::printf("attach %.0f, start tr %.0f, prepare %.0f %.0f %.0f %.0f, opens %.0f (us)\n",
              t[0] / kN, t[1] / kN, t[2] / kN, t[3] / kN, t[4] / kN, t[5] / kN, t[6] / kN);
  other->detach(&st);
}

// --- 2. Agendamento vs bare select ------------------------------------------------
void MeasureAgendamento() {
  ThrowStatusWrapper st(master()->getStatus());
  IProvider* prov = master()->getDispatcher();
  // The bare side prepares its statement once and reopens it 5000 times per round, the same work
  // the module repeats in each Agendamento call.
  IAttachment* att = BareAttach(st, prov, Dpb());
  ITransaction* tra = BareTransaction(st, att);
  const rtl::TDateTime day = rtl::Date();
  IStatement* stmt =
      att->prepare(&st, tra, 0, "SELECT * FROM AGENDAMENTO\nWHERE CODMEDICO=?\nAND DATA=?", 3,
                   IStatement::PREPARE_PREFETCH_METADATA);
  IMessageMetadata* in = stmt->getInputMetadata(&st);
  IMessageMetadata* out = stmt->getOutputMetadata(&st);
  std::vector<unsigned char> inBuf(in->getMessageLength(&st)), outBuf(out->getMessageLength(&st));
  const int32_t doctor = 1;
  // The day is turned into an ISC_DATE by adding a fixed day offset to its integer value.
  const ISC_DATE date = static_cast<ISC_DATE>(static_cast<int>(day) + 15018);
  // Both parameters are 4 bytes wide and are written at the offsets the input metadata reports, in
  // the order of the two '?' marks.
  std::memcpy(&inBuf[in->getOffset(&st, 0)], &doctor, 4);
  std::memcpy(&inBuf[in->getOffset(&st, 1)], &date, 4);
  // The 2-byte null indicators are zeroed, which marks both parameters as not null.
  std::memset(&inBuf[in->getNullOffset(&st, 0)], 0, 2);
  std::memset(&inBuf[in->getNullOffset(&st, 1)], 0, 2);

  TIWUserSession s(g_path, BenchSettings().database.user, BenchSettings().database.password);
  s.Agendamento(1, day);  // exists (bench data): from here on it only reads
  // 7 rounds of 5000 calls; each round contributes the mean time per call.
  constexpr int kRounds = 7, kPerRound = 5000;
  std::vector<double> bare, module;
  int rows = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Clock::now();
    for (int i = 0; i < kPerRound; ++i) {
      IResultSet* rs = stmt->openCursor(&st, tra, in, inBuf.data(), out, 0);
      while (rs->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK) ++rows;
      rs->close(&st);
    }
    bare.push_back(Us(Clock::now() - t0) / kPerRound);
    t0 = Clock::now();
    for (int i = 0; i < kPerRound; ++i) s.Agendamento(1, day);
    module.push_back(Us(Clock::now() - t0) / kPerRound);
  }
  // The bare select must return exactly one row every time: 7 × 5000 = 35000 rows in all. The
  // module's query must also hold a single record.
  if (rows != kRounds * kPerRound || s.QAgendamento.RecordCount() != 1)
    std::printf("unexpected rows\n");
  std::printf("agendamento: bare select %.2f us, Agendamento %.2f us, ratio %.2f (target <= 1.5)\n",
              Median(bare), Median(module), Median(module) / Median(bare));
  in->release();
  out->release();
  stmt->free(&st);
  tra->commit(&st);
  att->detach(&st);
}

// --- 3. fetching 10,000 rows ------------------------------------------------------
void MeasureFetch() {
  const char* sql = "SELECT FIRST 10000 * FROM HORASAGENDAMENTO";
  ThrowStatusWrapper st(master()->getStatus());
  IProvider* prov = master()->getDispatcher();
  IAttachment* att = BareAttach(st, prov, Dpb());
  ITransaction* tra = BareTransaction(st, att);
  IStatement* stmt = att->prepare(&st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
  IMessageMetadata* out = stmt->getOutputMetadata(&st);
  std::vector<unsigned char> outBuf(out->getMessageLength(&st));

  TIWUserSession s(g_path, BenchSettings().database.user, BenchSettings().database.password);
  // The session's own QPesquisa is borrowed; its SQL is set once, and every Open reruns it.
  db::TIBQuery& q = s.QPesquisa;
  q.SQL.Add(sql);
  // One timing per round instead of a mean, since each round already fetches 10,000 rows; the
  // median of 21 is reported.
  constexpr int kRounds = 21;
  std::vector<double> bare, module;
  long rows = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Clock::now();
    IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, out, 0);
    while (rs->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK) ++rows;
    rs->close(&st);
    bare.push_back(Us(Clock::now() - t0));
    t0 = Clock::now();
    // Close before Open makes each round run the statement and fetch all rows again.
    q.Close();
    q.Open();
    module.push_back(Us(Clock::now() - t0));
    // `rows` gains the bare count and loses the dataset count, so it stays 0 only when both sides
    // fetched the same number each round, for example 10000 − 10000.
    rows -= q.RecordCount();
  }
  if (rows != 0 || q.RecordCount() != 10000) std::printf("unexpected rows: %d\n", q.RecordCount());
  std::printf("fetch 10000 rows: bare %.0f us, dataset %.0f us, ratio %.2f (target <= 1.2)\n",
              Median(bare), Median(module), Median(module) / Median(bare));
  out->release();
  stmt->free(&st);
  tra->commit(&st);
  att->detach(&st);
}

// --- 4. memory ---------------------------------------------------------------------
constexpr int kOpen = 500;

// The first attachment is opened before the baseline is read, so loading the engine and the
// database is not counted. The printed figure is (after − before) / 500, for example 60000 KB /
// 500 = 120.0 KB.
void MeasureMemoryBare() {
  ThrowStatusWrapper st(master()->getStatus());
  IProvider* prov = master()->getDispatcher();
  const auto dpb = Dpb();
  IAttachment* first = BareAttach(st, prov, dpb);  // engine and database loaded
  const long before = RssKb();
  std::vector<IAttachment*> all;
  for (int i = 0; i < kOpen; ++i) all.push_back(BareAttach(st, prov, dpb));
  const long after = RssKb();
  // Only the number is printed, since the parent process reads this output with atof.
  std::printf("%.1f\n", static_cast<double>(after - before) / kOpen);
  for (IAttachment* a : all) a->detach(&st);
  first->detach(&st);
}

// Same as MeasureMemoryBare, but each of the 500 carries BareCreation's two transactions and four
// prepared statements.
void MeasureMemoryBareWork() {
  ThrowStatusWrapper st(master()->getStatus());
  IProvider* prov = master()->getDispatcher();
  const auto dpb = Dpb();
  IAttachment* first = BareAttach(st, prov, dpb);
  const long before = RssKb();
  std::vector<BareSession> all;
  for (int i = 0; i < kOpen; ++i) all.push_back(BareCreation(st, prov, dpb));
  const long after = RssKb();
  std::printf("%.1f\n", static_cast<double>(after - before) / kOpen);
  for (BareSession& b : all) BareClose(st, b);
  first->detach(&st);
}

// Same measure for 500 data modules. They are destroyed by clear() before the first attachment is
// detached.
void MeasureMemoryModules() {
  ThrowStatusWrapper st(master()->getStatus());
  IProvider* prov = master()->getDispatcher();
  IAttachment* first = BareAttach(st, prov, Dpb());
  const long before = RssKb();
  std::vector<std::unique_ptr<TIWUserSession>> all;
  for (int i = 0; i < kOpen; ++i)
    all.push_back(std::make_unique<TIWUserSession>(g_path, BenchSettings().database.user,
                                                   BenchSettings().database.password));
  const long after = RssKb();
  std::printf("%.1f\n", static_cast<double>(after - before) / kOpen);
  all.clear();
  first->detach(&st);
}

// Starts this executable again (its path resolved through /proc/self/exe) with the mode and the
// database path. The child's stderr is forwarded, and its stdout is returned for the parent to
// print or parse.
std::string RunSelf(const std::string& mode) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const rtl::ProgramResult r = rtl::RunProgram({self, mode, g_path});
  std::fputs(r.err.c_str(), stderr);
  return r.out;
}

}  // namespace

int main(int argc, char** argv) {
  data::UseProjectFirebirdRoot(BenchSettings().app_folder);
  // argv[1] chooses a child mode; in the parent it is either empty or a database path.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc > 2) g_path = argv[2];
  try {
    // Child mode that builds the bench data set at g_path, then exits.
    if (mode == "--create") {
      clinic_setup::CreateClinicDatabase(g_path, BenchSettings().database.user,
                                         BenchSettings().database.password,
                                         clinic_setup::DataSet::kBench, false);
      return 0;
    }
    if (mode == "--creation")
      MeasureCreation();
    else if (mode == "--agendamento")
      MeasureAgendamento();
    else if (mode == "--creation-steps")
      CreationSteps();
    else if (mode == "--fetch")
      MeasureFetch();
    else if (mode == "--mem-bare")
      MeasureMemoryBare();
    else if (mode == "--mem-modules")
      MeasureMemoryModules();
    else if (mode == "--mem-bare-work")
      MeasureMemoryBareWork();
    else {
      // Parent mode: it only starts children, each measurement in its own process.
      std::string folder;
      if (!mode.empty()) {
        g_path = mode;
      } else {
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder. `folder` is set
        // only here, so a database named by the user is never removed.
        char pattern[] = "/tmp/clinic-bench-XXXXXX";
        folder = mkdtemp(pattern);
        g_path = folder + "/bench.fdb";
        std::printf("creating the bench database %s ...\n", g_path.c_str());
        std::fflush(stdout);
        // The database is built in a child too, so the parent's memory stays untouched by the
        // creation.
        RunSelf("--create");
      }
      for (const char* m : {"--creation", "--agendamento", "--fetch"}) {
        std::printf("%s", RunSelf(m).c_str());
        std::fflush(stdout);
      }
      // Each memory child prints one number. A child that failed prints nothing, and atof then
      // yields 0.
      const double bare = std::atof(RunSelf("--mem-bare").c_str());
      const double bareWork = std::atof(RunSelf("--mem-bare-work").c_str());
      const double modules = std::atof(RunSelf("--mem-modules").c_str());
      std::printf(
          "memory with %d open: bare attachment %.0f KB, data module %.0f KB, ratio %.2f (target "
          "<= 1.2)\n",
          kOpen, bare, modules, modules / bare);
      std::printf(
          "memory: bare attachment + the same 4 statements %.0f KB, data module ratio %.2f\n",
          bareWork, modules / bareWork);
      // Removes the temporary folder and the bench database inside it.
      if (!folder.empty()) std::filesystem::remove_all(folder);
    }
  } catch (const FbException& e) {
    char buf[1024];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    std::fprintf(stderr, "db_bench: %s\n", buf);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "db_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
