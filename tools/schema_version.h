// tools/schema_version.h: the schema version record of a clinic database
// (library clinic_db_setup).
//
// Every upgrade step applied to a database (db/upgrades/NNN-name.sql, see
// clinic_db_setup.h) is recorded in the table VERSAOESQUEMA: one row per step
// with its number (VERSAO), its name (NOME, "003-appointment-life") and when
// it was recorded (APLICADAEM). A database's version is the highest number
// there when every step of this build up to it is recorded, else the number
// of the step before the first one it lacks; 0 when the table is absent (made before the record
// existed, or from the original ten tables only). This build expects the number of its last step.
//
// The setup tool records the steps (RecordUpgradeSteps, after running them);
// the server calls RequireCurrentSchema before it serves and refuses an
// out-of-date database with a message that names `clinic-setup --upgrade`.
// Any thread; each call uses a connection or transaction of its own.
#pragma once

#include <string>

#include "rtl/error.h"

namespace db {
class TIBDatabase;
}

namespace clinic_setup {

struct UpgradeStep;

// NNN of the step's name ("003-appointment-life" -> 3).
int StepNumber(const UpgradeStep& step);

// The version this build expects: the number of its last step.
int LatestSchemaVersion();

// Creates VERSAOESQUEMA when missing and records every step of this build
// (existing rows are kept as they are). Idempotent.
void RecordUpgradeSteps(db::TIBDatabase& database);

// The version of an open database (0 when it records none).
int SchemaVersion(db::TIBDatabase& database);

// The database at location is older than this build.
class OutdatedSchema : public rtl::Error {
 public:
  using rtl::Error::Error;
};

// The message for a database at version `found`, older than this build.
std::string OutdatedSchemaMessage(const std::string& location, int found);

// Opens location and throws OutdatedSchema when its version is below
// LatestSchemaVersion(); returns the version found (it may be higher: a newer
// program upgraded it). A database that cannot be opened throws
// db::DatabaseError.
int RequireCurrentSchema(const std::string& location, const std::string& user,
                         const std::string& password);

}  // namespace clinic_setup
