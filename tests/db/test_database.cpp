// Fresh clinic databases for tests.
#include "test_database.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "clinic_db_setup.h"
#include "data/settings.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/script.h"
#include "db/transaction.h"

namespace testdb {

namespace {

// The statements run in order as one script, parent rows (UF, CIDADES) before the rows that refer
// to them. Each generator is set to the highest code inserted, so a row a test adds gets the next
// code, e.g. patient 4 or slot 3.
const char* const kSmallFixture[] = {
    "INSERT INTO UF (CODUF, SIGLA) VALUES (1, 'SP')",
    "INSERT INTO UF (CODUF, SIGLA) VALUES (2, 'RJ')",
    "INSERT INTO CIDADES (CODCIDADE, CODUF, NOME) VALUES (1, 1, 'SÃO PAULO')",
    "INSERT INTO CIDADES (CODCIDADE, CODUF, NOME) VALUES (2, 2, 'NITERÓI')",
    "INSERT INTO EMPRESA (CODEMPRESA, NOMEFANTAZIA, RAZAOSOCIAL, CEP, CODCIDADE, CNPJ, FONE) "
    "VALUES (1, 'CLÍNICA TESTE', 'CLÍNICA TESTE LTDA', '01310200', 1, '12345678000190', '(11) "
    "3000-0000')",
    "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA, ESPECIALIZACAO) "
    "VALUES (1, 'DR. ANTÔNIO TESTE', 30, 150.00, 'OF')",
    "INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, VALORCONSULTA, ESPECIALIZACAO) "
    "VALUES (2, 'DRA. BEATRIZ D''AVILA', 20, 150.50, 'RT')",
    "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (1, 'UNIMED')",
    "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (2, 'AMIL')",
    "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (3, 'PARTICULAR')",
    "INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (1, 'CONSULTA')",
    "INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (2, 'RETORNO')",
    "INSERT INTO CONFIGURACOES (CODCONF, CODMOEDA, HORAINICIAL, HORAFINAL) VALUES (1, 1, '08:00', "
    "'18:00')",
    "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, CODCONVENIO, NOME, DATANASC, DATACAD, SEXO, "
    "FONE) "
    "VALUES (1, 1, 1, 'MARIA D''AVILA', '1980-05-10', '2020-01-01', 'F', '(11) 3333-4444')",
    "INSERT INTO PACIENTES (CODPACIENTE, NOME, SEXO) VALUES (2, 'JOÃO DA SILVA', 'M')",
    "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, CODCONVENIO, NOME, DATANASC, SEXO) "
    "VALUES (3, 2, 2, 'ANA SOUZA', '2001-01-01', 'F')",
    "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (1, 1, '2030-01-15')",
    "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, CODCONVENIO, "
    "CODTIPOATENDIMENTO, HORA, SITUACAO, VALOR) VALUES (1, 1, 1, 1, 1, '09:00', 'MC', 150)",
    "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, HORA, SITUACAO) "
    "VALUES (2, 1, '10:00', 'MC')",
    "SET GENERATOR GEN_CIDADES_ID TO 2",
    "SET GENERATOR GEN_MEDICOS_ID TO 2",
    "SET GENERATOR GEN_CONVENIOS_ID TO 3",
    "SET GENERATOR GEN_TIPOATENDIMENTO_ID TO 2",
    "SET GENERATOR GEN_CONFIGURACOES TO 1",
    "SET GENERATOR GEN_PACIENTES TO 3",
    "SET GENERATOR GEN_AGENDAMENTO TO 1",
    "SET GENERATOR GEN_HORASAGENDAMENTO TO 2",
};

// The user and password are appended to Params, so every caller passes a freshly made TIBDatabase.
void Connect(db::TIBDatabase& database, const TestDatabase& t) {
  database.DatabaseName = t.Path();
  database.Params.Add("user_name=" + t.User());
  database.Params.Add("password=" + t.Password());
  database.Open();
}

}  // namespace

std::string BuildAppFolder() {
  return CLINIC_TEST_APP_DIR;
}

// An existing non-empty FIREBIRD is kept. setenv is called with overwrite 0, so a value that
// appears in the meantime is kept too.
void UseBuildFirebirdRoot() {
  const char* current = getenv("FIREBIRD");
  if (current && *current) return;
  setenv("FIREBIRD", (BuildAppFolder() + "/firebird").c_str(), 0);
}

// mkdtemp replaces the XXXXXX with a unique name and creates the folder, so concurrent test runs
// get separate files. kOldSchema creates the file directly with forced writes off and runs the
// schema script alone. Every other fixture goes through the setup tool's code with the empty or
// demo data set, never upgrading.
TestDatabase::TestDatabase(Fixture fixture) {
  UseBuildFirebirdRoot();
  char pattern[] = "/tmp/clinic-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  path_ = folder_ + "/dados.fdb";
  // Under scripts/firebird-private-server.sh the file is opened through
  // that Firebird server instead of the embedded engine.
  if (const char* server = getenv("CLINIC_TEST_FB_SERVER"); server && *server)
    path_ = std::string(server) + ":" + path_;
  if (fixture == Fixture::kOldSchema) {
    db::TIBDatabase database("TestDb");
    database.DatabaseName = path_;
    database.Params.Add("user_name=" + User());
    database.Params.Add("password=" + Password());
    database.Params.Add("force_write=0");
    database.CreateDatabase();
    db::ExecuteScript(database, clinic_setup::SchemaSql());
  } else {
    clinic_setup::CreateClinicDatabase(
        path_, User(), Password(),
        fixture == Fixture::kDemo ? clinic_setup::DataSet::kDemo : clinic_setup::DataSet::kEmpty,
        false);
  }
  // The fixture rows are joined into one script, each statement ended by ";" and a newline. They
  // run on a new connection after the file exists, so the same rows land on the current schema and
  // on the old one.
  if (fixture == Fixture::kSmall || fixture == Fixture::kOldSchema) {
    std::string script;
    for (const char* sql : kSmallFixture) script += std::string(sql) + ";\n";
    db::TIBDatabase database("TestDb");
    Connect(database, *this);
    db::ExecuteScript(database, script);
  }
  // The small fixture's clinic works every day, so a test may book any day
  // ahead whatever today is (the closed days' own tests close some).
  if (fixture == Fixture::kSmall) Exec("UPDATE CONFIGURACOES SET DIASATENDIMENTO = '1111111'");
}

// remove_all with an error_code does not throw, so a failed removal cannot escape the destructor;
// it takes the folder with the database file in it.
TestDatabase::~TestDatabase() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// The credentials are read from the build folder's settings on every call, so the environment
// variables that ReadSettings honours change them.
std::string TestDatabase::User() const {
  return data::ReadSettings(BuildAppFolder()).database.user;
}
std::string TestDatabase::Password() const {
  return data::ReadSettings(BuildAppFolder()).database.password;
}

// Each call opens a connection of its own, independent of any session the test holds.
void TestDatabase::Exec(const std::string& sql) const {
  db::TIBDatabase database("TestDb");
  Connect(database, *this);
  database.ExecuteImmediate(sql);
}

// Opens `sql` on a connection of its own and returns what `read` makes of
// the query (positioned on its first row, if any).
template <class Read>
auto FirstRow(const TestDatabase& t, const std::string& sql, Read read) {
  // The transaction and the database point at each other before connecting, so the query's Open
  // has a default transaction to run in. `read` runs while all three objects are alive, which is
  // why the result is taken out here rather than returning the query.
  db::TIBDatabase database("TestDb");
  db::TIBTransaction tr("TestTr");
  tr.SetDefaultDatabase(&database);
  database.SetDefaultTransaction(&tr);
  Connect(database, t);
  db::TIBQuery q("TestQuery");
  q.SetDatabase(&database);
  q.SQL.Add(sql);
  q.Open();
  return read(q);
}

// An empty result reads as 0 and as "" for Text, so a missing row cannot be told apart from a zero
// or empty value.
int64_t TestDatabase::Scalar(const std::string& sql) const {
  return FirstRow(*this, sql, [](db::TIBQuery& q) -> int64_t {
    return q.IsEmpty() ? 0 : q.Fields(0).AsLargeInt();
  });
}

std::string TestDatabase::Text(const std::string& sql) const {
  return FirstRow(*this, sql, [](db::TIBQuery& q) {
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
  });
}

}  // namespace testdb
