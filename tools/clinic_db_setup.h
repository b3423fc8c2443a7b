// tools/clinic_db_setup.h: building a clinic database (library clinic_db_setup).
//
// CreateClinicDatabase makes a new database file from the schema (db/schema.sql,
// compiled in) and fills it with one of the data sets: kEmpty (schema only),
// kDemo (doctors, a few hundred patients, cities, plans, kinds, settings
// 08:00-18:00, the clinic record, appointments from two weeks ago to two weeks
// ahead), kBench (kDemo plus 100,000 patients and doctor 1 with 10,000
// appointments from 15 days ago on). Used by clinic-setup and by tests (the
// test fixture makes kEmpty databases and adds its own rows).
// Any thread; the new file is used by nobody else while it is built.
#pragma once

#include <string>
#include <vector>

namespace db {
class TIBDatabase;
}

namespace clinic_setup {

enum class DataSet { kEmpty, kDemo, kBench };

// The schema script.
const char* SchemaSql();

// An upgrade step of the schema: its file name without extension
// ("002-patient-search") and its script (idempotent: running it again on an
// upgraded database changes nothing).
struct UpgradeStep {
  const char* name;
  const char* sql;
};
// Every step, in order. New databases get the schema script then every step.
const std::vector<UpgradeStep>& UpgradeSteps();

// Brings an existing database up to date: runs every upgrade step on it, in
// order, then records them (schema_version.h). Each step is idempotent, so a
// database already up to date is left as it is. Throws rtl::Error naming the step that failed.
void UpgradeClinicDatabase(const std::string& path, const std::string& user,
                           const std::string& password);

// Creates the file (and its folder) and fills it. Throws when the file exists
// or the database refuses; a half-made file is removed. The file is filled
// with forced writes off (fast) and left with forced writes on when
// forcedWrites is true (every commit reaches the disk before it returns).
void CreateClinicDatabase(const std::string& path, const std::string& user,
                          const std::string& password, DataSet data, bool forcedWrites = true);

// Names on `database` (not open yet) the file or server:path it opens and the
// user it opens as: what every connection of the setup tool starts with.
void SetDatabaseLogin(db::TIBDatabase& database, const std::string& path, const std::string& user,
                      const std::string& password);

// Fills an open, empty clinic database.
void InsertDemoData(db::TIBDatabase& database);
void InsertBenchData(db::TIBDatabase& database);

}  // namespace clinic_setup
