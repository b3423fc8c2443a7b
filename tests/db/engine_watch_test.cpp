// The engine watch on a real database: a call kept waiting inside the engine
// (a record lock held by a second attachment, met by a transaction in wait
// mode) is cancelled after the limit, logged once with the activity, the
// statement and the wait, and its connection goes on working.
#include "db/engine_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/error.h"
#include "db/transaction.h"
#include "rtl/activity.h"
#include "test_database.h"

namespace {

struct Connection {
  Connection(const testdb::TestDatabase& t, const char* lockMode) {
    Db.DatabaseName = t.Path();
    Db.Params.Add("user_name=" + t.User());
    Db.Params.Add("password=" + t.Password());
    Tr.SetDefaultDatabase(&Db);
    Tr.Params.Add("read_committed");
    Tr.Params.Add("rec_version");
    Tr.Params.Add(lockMode);
    Db.Open();
  }
  db::TIBDatabase Db{"Db"};
  db::TIBTransaction Tr{"Tr"};
};

struct Lines {
  std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
  void Add(const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  std::vector<std::string> Get() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

TEST(EngineWatch, CancelsALongEngineWaitAndTheConnectionGoesOn) {
  testdb::TestDatabase database;
  Connection holder(database, "nowait");
  Connection waiter(database, "wait");
  Lines log;
  db::StartEngineWatch(std::chrono::milliseconds(800), [&](const std::string& l) { log.Add(l); });

  const std::string update = "UPDATE MEDICOS SET FONE = '1' WHERE CODMEDICO = 1";
  holder.Tr.StartTransaction();
  holder.Db.ExecuteImmediate("UPDATE MEDICOS SET FONE = '2' WHERE CODMEDICO = 1", &holder.Tr);

  waiter.Tr.StartTransaction();
  const auto start = std::chrono::steady_clock::now();
  std::string message;
  {
    rtl::ActivityScope activity("sessão teste, página Tfprincipal, evento BTN.DoOnAsyncClick");
    try {
      waiter.Db.ExecuteImmediate(update, &waiter.Tr);
      ADD_FAILURE() << "the waiting update was not cancelled";
    } catch (const db::DatabaseError& e) {
      EXPECT_TRUE(e.IsCancelled()) << e.what();
      message = e.what();
    }
  }
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 0.7);
  EXPECT_LT(waited, 5.0);
  EXPECT_NE(message.find("cancelada"), std::string::npos) << message;
  EXPECT_NE(message.find("não foi gravado"), std::string::npos) << message;

  // The same connection and transaction go on once the lock is gone, and a
  // quick call is never cancelled by a request left over from the watch.
  holder.Tr.Rollback();
  EXPECT_NO_THROW(waiter.Db.ExecuteImmediate(update, &waiter.Tr));
  EXPECT_NO_THROW(waiter.Tr.Commit());
  EXPECT_EQ(database.Text("SELECT FONE FROM MEDICOS WHERE CODMEDICO = 1"), "1");
  db::StopEngineWatch();

  const std::vector<std::string> lines = log.Get();
  ASSERT_EQ(lines.size(), 1u);
  for (const char* part : {"cancelada", "página Tfprincipal", "evento BTN.DoOnAsyncClick",
                           "UPDATE MEDICOS SET FONE", "esperando há", "0,8 s"})
    EXPECT_NE(lines[0].find(part), std::string::npos) << part << " missing from: " << lines[0];
}

TEST(EngineWatch, CountsAndCancelsEveryCallAtOnce) {
  testdb::TestDatabase database;
  Connection holder(database, "nowait");
  Connection waiter(database, "wait");
  db::StopEngineWatch();  // no limit: only the explicit cancel ends the wait
  holder.Tr.StartTransaction();
  holder.Db.ExecuteImmediate("UPDATE MEDICOS SET FONE = '2' WHERE CODMEDICO = 2", &holder.Tr);
  waiter.Tr.StartTransaction();
  std::vector<std::string> cancelled;
  std::thread stopper([&] {
    for (int i = 0; i < 100 && db::CountEngineCalls(std::chrono::milliseconds(300)).longer == 0;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancelled = db::CancelAllEngineCalls();
  });
  EXPECT_THROW(waiter.Db.ExecuteImmediate("DELETE FROM MEDICOS WHERE CODMEDICO = 2", &waiter.Tr),
               db::DatabaseError);
  stopper.join();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_NE(cancelled[0].find("DELETE FROM MEDICOS"), std::string::npos) << cancelled[0];
  EXPECT_EQ(db::CountEngineCalls(std::chrono::milliseconds(0)).calls, 0u);
}

// A commit is never cancelled half-way: past the limit it is logged once and
// left to finish, and a stop's cancel names it without cancelling it, while
// a query beside it is cancelled by both.
TEST(EngineWatch, ACommitPastTheLimitIsLoggedOnceAndLeftToFinish) {
  Lines log;
  db::StartEngineWatch(std::chrono::milliseconds(100), [&](const std::string& l) { log.Add(l); });
  const std::string commit = "(confirmação de transação)";
  const std::string query = "SELECT 1 FROM RDB$DATABASE";
  std::vector<std::string> stopping;
  {
    db::EngineCall committing(nullptr, commit, db::Cancel::never);
    db::EngineCall querying(nullptr, query);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stopping = db::CancelAllEngineCalls();
  }
  db::StopEngineWatch();
  const std::vector<std::string> lines = log.Get();
  ASSERT_EQ(lines.size(), 2u);
  int commits = 0, queries = 0;
  for (const std::string& line : lines) {
    if (line.find(commit) != std::string::npos) {
      ++commits;
      EXPECT_NE(line.find("não é cancelada"), std::string::npos) << line;
    } else if (line.find(query) != std::string::npos) {
      ++queries;
      EXPECT_NE(line.find("cancelada por exceder"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(queries, 1);
  ASSERT_EQ(stopping.size(), 2u);
  for (const std::string& line : stopping)
    EXPECT_EQ(line.find("não cancelada") != std::string::npos,
              line.find(commit) != std::string::npos)
        << line;
}

// An attach has no attachment to cancel through: past the limit it is
// logged once as such, and a moment later its activity is told, once, that
// it is stuck (a new session's server then answers the browser).
TEST(EngineWatch, AnAttachPastTheLimitIsLoggedOnceAndToldAsStuck) {
  Lines log;
  db::StartEngineWatch(std::chrono::milliseconds(100), [&](const std::string& l) { log.Add(l); });
  const std::string attach = "(conexão ao banco de dados)";
  std::atomic<int> told{0};
  std::vector<std::string> stopping;
  {
    const rtl::ActivityScope activity(
        "sessão 1a2b3c4d, início da sessão",
        std::make_shared<const rtl::StuckHandler>([&](std::chrono::milliseconds) { ++told; }));
    db::EngineCall attaching(nullptr, attach, db::Cancel::impossible);
    std::this_thread::sleep_for(db::kStuckGrace + std::chrono::milliseconds(600));
    stopping = db::CancelAllEngineCalls();
  }
  db::StopEngineWatch();
  const std::vector<std::string> lines = log.Get();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Conexão ao banco de dados passou do limite de espera de 0,1 s e não "
                          "pode ser cancelada (sessão 1a2b3c4d, início da sessão; instrução: " +
                          attach),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(told, 1);
  ASSERT_EQ(stopping.size(), 1u);
  EXPECT_NE(stopping[0].find("; não cancelada"), std::string::npos) << stopping[0];
}

}  // namespace
