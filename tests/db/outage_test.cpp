// The outage record on a real database file that goes away and comes back:
// the attach that meets the missing file starts the outage (one log line);
// attaches within the retry interval fail at once without the engine;
// while it lasts the log says so at most once per interval, whatever the
// number of failures; the first attach that works again ends it (one line).
// The intervals are shortened here (the server uses 1 s and a minute); no
// assertion depends on how fast the machine is.
#include "db/outage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/error.h"
#include "test_database.h"

namespace {

using namespace std::chrono_literals;

std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

TEST(Outage, AMissingDatabaseIsTriedOncePerIntervalAndLoggedOncePerInterval) {
  testdb::TestDatabase database;
  const std::filesystem::path file = database.Path();
  const std::filesystem::path away = file.string() + ".fora";
  std::vector<std::string> log;
  db::SetOutageLog([&](const std::string& l) { log.push_back(l); }, 200ms, 600ms);

  db::TIBDatabase db("Db");
  db.DatabaseName = file.string();
  db.Params.Add("user_name=" + database.User());
  db.Params.Add("password=" + database.Password());
  std::filesystem::rename(file, away);

  // The first attach meets the engine's I/O error: a lost connection.
  try {
    db.Open();
    FAIL() << "attached to a missing file";
  } catch (const db::DatabaseError& e) {
    EXPECT_TRUE(e.IsConnectionLost()) << e.what();
    EXPECT_EQ(e.UserMessage(), db::kDatabaseUnavailableMessage);
    EXPECT_TRUE(e.AlreadyLogged());
  }
  EXPECT_TRUE(db::DatabaseUnreachable());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Banco de dados indisponível: ", 0), 0u) << log[0];

  // Within the interval: refused without asking the engine.
  auto refusedHere = [](const db::DatabaseError& e) {
    return std::string(e.what()).rfind("banco de dados indisponível (a última tentativa", 0) == 0;
  };
  for (int i = 0; i < 5; ++i) {
    try {
      db.Open();
      FAIL() << "attached to a missing file";
    } catch (const db::DatabaseError& e) {
      EXPECT_TRUE(refusedHere(e)) << e.what();
      EXPECT_TRUE(e.IsConnectionLost());
    }
  }

  // Tries go on once per interval: the engine is asked a few times, the log
  // has a line per 600 ms at most, whatever the number of failures.
  int engineTries = 0, refused = 0;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  while (elapsed() < 10s && (elapsed() < 1300ms || Count(log, "ainda indisponível") == 0)) {
    try {
      db.Open();
    } catch (const db::DatabaseError& e) {
      EXPECT_TRUE(e.IsConnectionLost()) << e.what();
      ++(refusedHere(e) ? refused : engineTries);
    }
    std::this_thread::sleep_for(10ms);
  }
  const std::size_t still = Count(log, "ainda indisponível");
  EXPECT_GE(still, 1u);
  EXPECT_LE(still, static_cast<std::size_t>(elapsed() / 600ms) + 1);
  EXPECT_GT(static_cast<std::size_t>(engineTries), still);
  EXPECT_GT(refused, engineTries);
  EXPECT_EQ(Count(log, "indisponível"), log.size());

  // Back: the next try attaches and the outage ends with one line.
  std::filesystem::rename(away, file);
  std::this_thread::sleep_for(250ms);
  db.Open();
  EXPECT_TRUE(db.Connected());
  EXPECT_FALSE(db::DatabaseUnreachable());
  EXPECT_EQ(Count(log, "disponível de novo"), 1u);
  db.Close();
  db::SetOutageLog(nullptr);
}

}  // namespace
