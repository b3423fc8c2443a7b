// The schema version record and the server's refusal of an out-of-date
// database: a database made from the original ten tables with data in it is
// refused by the real server with a message naming `clinic-setup --upgrade`;
// the upgrade (run twice: the second run changes nothing) keeps the data,
// adds the appointment's life columns and the clinic's working days, and
// records every step; the server then starts on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "clinic_db_setup.h"
#include "run_program.h"
#include "schema_version.h"
#include "test_database.h"

namespace {

std::map<std::string, std::string> ServerEnvironment(const testdb::TestDatabase& database) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"CLINIC_ADDRESS", "127.0.0.1"},
      {"CLINIC_PORT", std::to_string(hosttest::FreePort())},
      {"CLINIC_DB", database.Path()},
      {"CLINIC_DB_USER", database.User()},
      {"CLINIC_DB_PASSWORD", database.Password()},
  };
  if (const char* fb = std::getenv("FIREBIRD")) env["FIREBIRD"] = fb;
  return env;
}

// What an upgrade may change, as text: the columns of HORASAGENDAMENTO, the
// version rows (with their times) and the appointments' data.
std::string Snapshot(const testdb::TestDatabase& database) {
  std::string out;
  out += database.Text(
      "SELECT LIST(TRIM(RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM "
      "RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'HORASAGENDAMENTO' ORDER BY RDB$FIELD_NAME)");
  out += "|" + database.Text(
                   "SELECT LIST(VERSAO || ' ' || NOME || ' ' || APLICADAEM, ',') FROM (SELECT * "
                   "FROM VERSAOESQUEMA ORDER BY VERSAO)");
  out += "|" + database.Text(
                   "SELECT LIST(CODHORAAGENDAMENTO || ' ' || COALESCE(CODPACIENTE, 0) || ' ' || "
                   "HORA || ' ' || SITUACAO || ' ' || COALESCE(VALOR, -1) || ' ' || ESTADO || ' ' "
                   "|| COALESCE(OBS, '-'), ',') FROM (SELECT * FROM HORASAGENDAMENTO ORDER BY 1)");
  out += "|" + database.Text(
                   "SELECT LIST(CODCONF || ' ' || HORAINICIAL || ' ' || HORAFINAL || ' ' || "
                   "COALESCE(DIASATENDIMENTO, '-'), ',') FROM (SELECT * FROM CONFIGURACOES ORDER "
                   "BY 1)");
  return out;
}

TEST(SchemaVersion, TheServerRefusesAnOldDatabaseUntilItIsUpgraded) {
  testdb::TestDatabase database(testdb::Fixture::kOldSchema);
  const auto env = ServerEnvironment(database);

  const hosttest::Ending refused = hosttest::RunProgram(AGENDA_SERVER_EXE, env);
  ASSERT_TRUE(refused.ended) << refused.output;
  EXPECT_EQ(refused.exit_code, 3) << refused.output;
  EXPECT_NE(refused.output.find("desatualizado"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("clinic-setup --upgrade " + database.Path()), std::string::npos)
      << refused.output;
  EXPECT_EQ(refused.output.find("ouvindo"), std::string::npos) << refused.output;

  std::string first;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // What `clinic-setup --upgrade` runs.
    clinic_setup::UpgradeClinicDatabase(database.Path(), database.User(), database.Password());
    const std::string now = Snapshot(database);
    if (run == 0) first = now;
    EXPECT_EQ(now, first);
  }
  // The data stayed; the rows booked before are "marcada"; every step is
  // recorded.
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), 2);
  EXPECT_EQ(
      database.Scalar("SELECT CODPACIENTE FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 1"), 1);
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE ESTADO = 'marcada'"), 2);
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM VERSAOESQUEMA"),
            static_cast<int64_t>(clinic_setup::UpgradeSteps().size()));
  EXPECT_EQ(database.Scalar("SELECT MAX(VERSAO) FROM VERSAOESQUEMA"),
            clinic_setup::LatestSchemaVersion());
  EXPECT_GE(clinic_setup::LatestSchemaVersion(), 3);
  for (const char* column : {"OBS", "ESTADO", "HORAFIM", "ESTADOEM", "ENCAIXE"})
    EXPECT_EQ(database.Scalar(std::string("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                          "RDB$RELATION_NAME = 'HORASAGENDAMENTO' AND "
                                          "RDB$FIELD_NAME = '") +
                              column + "'"),
              1)
        << column;
  // The settings row made before the working days has Monday to Saturday;
  // a week without a working day is refused by the database too.
  EXPECT_EQ(database.Text("SELECT DIASATENDIMENTO FROM CONFIGURACOES WHERE CODCONF = 1"),
            "0111111");
  EXPECT_ANY_THROW(database.Exec("UPDATE CONFIGURACOES SET DIASATENDIMENTO = '0000000'"));
  EXPECT_ANY_THROW(database.Exec("UPDATE CONFIGURACOES SET DIASATENDIMENTO = '01x1111'"));
  // The day list's procedure gives the observations and the state.
  database.Exec("UPDATE HORASAGENDAMENTO SET OBS = 'trazer exames' WHERE CODHORAAGENDAMENTO = 1");
  EXPECT_EQ(
      database.Text("SELECT OBS || ' ' || ESTADO FROM SPAGENDA(1) WHERE CODHORAAGENDAMENTO = 1"),
      "trazer exames marcada");

  // Served: still running (and listening) when the test stops it.
  const hosttest::Ending served =
      hosttest::RunProgram(AGENDA_SERVER_EXE, env, std::chrono::seconds(15));
  EXPECT_FALSE(served.ended) << served.output;
  EXPECT_NE(served.output.find("ouvindo na porta"), std::string::npos) << served.output;
}

// A database that records a later step but lacks an earlier one (the
// working days of step 005 missing from one upgraded by a build without it)
// is out of date: the server refuses it until it is upgraded.
TEST(SchemaVersion, AMissingEarlierStepMakesTheDatabaseOutOfDate) {
  testdb::TestDatabase database;
  database.Exec("DELETE FROM VERSAOESQUEMA WHERE VERSAO = 5");
  EXPECT_THROW(
      clinic_setup::RequireCurrentSchema(database.Path(), database.User(), database.Password()),
      clinic_setup::OutdatedSchema);
  clinic_setup::UpgradeClinicDatabase(database.Path(), database.User(), database.Password());
  EXPECT_EQ(
      clinic_setup::RequireCurrentSchema(database.Path(), database.User(), database.Password()),
      clinic_setup::LatestSchemaVersion());
}

// A database made by this build is current: the check passes.
TEST(SchemaVersion, ANewDatabaseIsCurrent) {
  testdb::TestDatabase database;
  EXPECT_EQ(
      clinic_setup::RequireCurrentSchema(database.Path(), database.User(), database.Password()),
      clinic_setup::LatestSchemaVersion());
}

}  // namespace
