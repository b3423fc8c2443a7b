// tests/db/test_database.h: a fresh clinic database for one test (library
// clinic_test_db, usable from every test folder).
//
//   testdb::TestDatabase database;                       // schema + small fixture
//   TIWUserSession session(database.Path(), database.User(), database.Password());
//   database.Exec("UPDATE ...");  database.Scalar("SELECT COUNT(*) FROM ...");
//
// The database is a new embedded file in its own temporary folder, made from
// db/schema.sql (compiled into clinic_db_setup), and removed with the object.
// When CLINIC_TEST_FB_SERVER is set ("localhost/<port>", by
// scripts/firebird-private-server.sh) Path() is "<server>:<file>": the same
// file opened through that Firebird server.
// The constructor points FIREBIRD at the build's Firebird folder when it is
// not set (SuperClassic, so other processes can open the file too); make the
// first TestDatabase before starting threads that use Firebird.
//
// The small fixture (kSmall):
//   UF 1 SP, 2 RJ; CIDADES 1 SÃO PAULO (SP), 2 NITERÓI (RJ)
//   EMPRESA 1 "CLÍNICA TESTE"
//   MEDICOS 1 "DR. ANTÔNIO TESTE" 30 min 150,00; 2 "DRA. BEATRIZ D'AVILA" 20 min 150,50
//   CONVENIOS 1 UNIMED, 2 AMIL, 3 PARTICULAR; TIPOATENDIMENTO 1 CONSULTA, 2 RETORNO
//   CONFIGURACOES 1: 08:00 to 18:00, every day of the week a working day
//   PACIENTES 1 "MARIA D'AVILA" (10/05/1980, city 1, plan 1); 2 "JOÃO DA SILVA"
//     (no birth date, city or plan); 3 "ANA SOUZA" (01/01/2001, city 2, plan 2)
//   AGENDAMENTO 1: doctor 1 on 15/01/2030; HORASAGENDAMENTO 1 (patient 1,
//     plan 1, kind 1, 09:00, "MC", 150,00) and 2 (no patient, plan or kind, 10:00)
//   Generators at the highest code of their table.
// kEmpty has the schema only; kDemo the setup tool's demo data; kOldSchema
// the small fixture on the original ten tables alone (db/schema.sql without
// any upgrade step or version record), as a clinic's database made before
// the steps: what upgrade tests start from.
#pragma once

#include <cstdint>
#include <string>

namespace testdb {

enum class Fixture { kEmpty, kSmall, kDemo, kOldSchema };

// FIREBIRD := the build's <app>/firebird when unset. Idempotent.
void UseBuildFirebirdRoot();

// The build's application folder (where clinic-setup lives).
std::string BuildAppFolder();

class TestDatabase {
 public:
  explicit TestDatabase(Fixture fixture = Fixture::kSmall);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }
  std::string User() const;
  std::string Password() const;

  // Runs one statement in a connection and transaction of its own, committed.
  void Exec(const std::string& sql) const;
  // First column of the first row as an integer (0 when no row or NULL).
  int64_t Scalar(const std::string& sql) const;
  // First column of the first row as display text ("" when none).
  std::string Text(const std::string& sql) const;

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace testdb
