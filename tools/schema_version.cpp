// The schema version record: VERSAOESQUEMA, written by the setup tool and
// read by the server before it serves (schema_version.h).
#include "schema_version.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "clinic_db_setup.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/script.h"
#include "db/transaction.h"

namespace clinic_setup {

namespace {

// Creates VERSAOESQUEMA only when it is absent, so running the script again changes nothing; SET
// TERM switches the terminator to ^ so the semicolons inside the block do not end it early.
constexpr const char* kVersionTable =
    "SET TERM ^ ;\n"
    "EXECUTE BLOCK AS\n"
    "BEGIN\n"
    "  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAOESQUEMA')) "
    "THEN\n"
    "    EXECUTE STATEMENT\n"
    "      'CREATE TABLE VERSAOESQUEMA (\n"
    "         VERSAO      INTEGER NOT NULL,\n"
    "         NOME        VARCHAR(60),\n"
    "         APLICADAEM  TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n"
    "         CONSTRAINT PK_VERSAOESQUEMA PRIMARY KEY (VERSAO))';\n"
    "END^\n"
    "SET TERM ; ^\n";

// Looks the table up in the system relations first, so a database made before the record existed
// reads as version 0 instead of failing on a missing table.
bool HasVersionTable(db::TIBDatabase& database, db::TIBTransaction& tr) {
  db::TIBQuery q("SchemaVersion");
  q.SetDatabase(&database);
  q.SetTransaction(&tr);
  q.SQL.Add("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAOESQUEMA'");
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

}  // namespace

// atoi reads only the leading digits: "003-appointment-life" gives 3, and a name with no leading
// digits gives 0.
int StepNumber(const UpgradeStep& step) {
  return std::atoi(step.name);
}

int LatestSchemaVersion() {
  const auto& steps = UpgradeSteps();
  return steps.empty() ? 0 : StepNumber(steps.back());
}

void RecordUpgradeSteps(db::TIBDatabase& database) {
  // The table is created by a script of its own before the transaction below starts, so the
  // inserts can rely on it existing.
  db::ExecuteScript(database, kVersionTable);
  db::TIBTransaction tr("SchemaVersion");
  tr.SetDefaultDatabase(&database);
  tr.StartTransaction();
  std::set<int> recorded;
  {
    db::TIBQuery q("SchemaVersion");
    q.SetDatabase(&database);
    q.SetTransaction(&tr);
    q.SQL.Add("SELECT VERSAO FROM VERSAOESQUEMA");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) recorded.insert(q.Fields(0).AsInteger());
  }
  // Skipping numbers already recorded keeps existing rows as they are and avoids a second insert
  // on the primary key VERSAO, which makes a repeated call harmless.
  for (const UpgradeStep& step : UpgradeSteps()) {
    if (recorded.count(StepNumber(step)) != 0) continue;
    db::TIBQuery q("SchemaVersion");
    q.SetDatabase(&database);
    q.SetTransaction(&tr);
    q.SQL.Add("INSERT INTO VERSAOESQUEMA (VERSAO, NOME) VALUES (:VERSAO, :NOME)");
    q.ParamByName("VERSAO").SetAsInteger(StepNumber(step));
    q.ParamByName("NOME").SetAsString(step.name);
    q.ExecSQL();
  }
  // Every missing row is committed together in this one transaction.
  tr.Commit();
}

int SchemaVersion(db::TIBDatabase& database) {
  db::TIBTransaction tr("SchemaVersion");
  tr.SetDefaultDatabase(&database);
  tr.StartTransaction();
  std::set<int> recorded;
  if (HasVersionTable(database, tr)) {
    db::TIBQuery q("SchemaVersion");
    q.SetDatabase(&database);
    q.SetTransaction(&tr);
    q.SQL.Add("SELECT VERSAO FROM VERSAOESQUEMA");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) recorded.insert(q.Fields(0).AsInteger());
  }
  tr.Commit();
  // Steps are numbered apart (branches reserve numbers): a database that
  // records a later step but lacks an earlier one of this build is at the
  // step before the first one it lacks.
  int version = 0;
  // Example: build steps 1, 2, 3, 5 and recorded {1, 2, 5}: the loop stops at 3 and returns 2.
  // With recorded {1, 2, 3, 5, 7} every step is found, version is 5, and the return below gives 7.
  for (const UpgradeStep& step : UpgradeSteps()) {
    if (!recorded.count(StepNumber(step))) return version;
    version = StepNumber(step);
  }
  // Every step of this build is there; a newer program may have added more.
  return recorded.empty() ? version : std::max(version, *recorded.rbegin());
}

std::string OutdatedSchemaMessage(const std::string& location, int found) {
  return "O banco de dados " + location + " está desatualizado (versão " + std::to_string(found) +
         " do esquema; este programa precisa da versão " + std::to_string(LatestSchemaVersion()) +
         "). O servidor não foi iniciado. Atualize o banco com: clinic-setup --upgrade " + location;
}

int RequireCurrentSchema(const std::string& location, const std::string& user,
                         const std::string& password) {
  // Uses a connection of its own, closed before the comparison, so the caller's connections are
  // not touched.
  db::TIBDatabase database("SchemaCheck");
  SetDatabaseLogin(database, location, user, password);
  database.Open();
  const int found = SchemaVersion(database);
  database.Close();
  // Only a lower version throws; a higher one, from a newer program, is returned as found.
  if (found < LatestSchemaVersion()) throw OutdatedSchema(OutdatedSchemaMessage(location, found));
  return found;
}

}  // namespace clinic_setup
