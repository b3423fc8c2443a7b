// clinic-setup: creates the clinic's embedded database when it does not exist.
//
//   clinic-setup [--demo | --bench | --empty] [path]
//   clinic-setup --upgrade [path]
//
// path defaults to CLINIC_DB, else <app folder>/dados/dados.fdb. --demo (the
// default) fills it with demo data; --bench adds 100,000 patients and a doctor
// with 10,000 appointments for benchmarks; --empty creates the schema only.
// An existing database is left untouched (exit code 0). --upgrade brings an
// existing database up to date instead (every step idempotent: running it
// again changes nothing). The login comes from
// CLINIC_DB_USER / CLINIC_DB_PASSWORD (read once, data/settings.h); the
// password is never printed.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "clinic_db_setup.h"
#include "data/settings.h"
#include "rtl/executable_folder.h"

int main(int argc, char** argv) {
  data::Settings settings;
  try {
    settings = data::ReadSettings(rtl::ExecutableFolder());
  } catch (const data::SettingsError& e) {
    std::fprintf(stderr, "clinic-setup: configuração inválida: %s\n", e.what());
    return 1;
  }
  data::UseProjectFirebirdRoot(settings.app_folder);
  clinic_setup::DataSet mode = clinic_setup::DataSet::kDemo;
  std::string path;
  bool upgrade = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--demo")
      mode = clinic_setup::DataSet::kDemo;
    else if (a == "--bench")
      mode = clinic_setup::DataSet::kBench;
    else if (a == "--empty")
      mode = clinic_setup::DataSet::kEmpty;
    else if (a == "--upgrade")
      upgrade = true;
    else if (a == "--help" || a == "-h") {
      std::printf(
          "uso: clinic-setup [--demo | --bench | --empty] [arquivo]\n"
          "     clinic-setup --upgrade [arquivo]   atualiza um banco existente\n");
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "clinic-setup: opção desconhecida: %s\n", a.c_str());
      return 2;
    } else {
      path = a;
    }
  }
  if (path.empty()) path = settings.database.location;
  if (upgrade) {
    try {
      clinic_setup::UpgradeClinicDatabase(path, settings.database.user, settings.database.password);
      std::printf("clinic-setup: banco de dados atualizado: %s\n", path.c_str());
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "clinic-setup: falha ao atualizar %s: %s\n", path.c_str(), e.what());
      return 1;
    }
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    std::printf("clinic-setup: o banco de dados já existe, nada a fazer: %s\n", path.c_str());
    return 0;
  }
  try {
    std::printf("clinic-setup: criando %s ...\n", path.c_str());
    std::fflush(stdout);
    clinic_setup::CreateClinicDatabase(path, settings.database.user, settings.database.password,
                                       mode);
    std::printf("clinic-setup: banco de dados criado: %s\n", path.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clinic-setup: falha ao criar %s: %s\n", path.c_str(), e.what());
    return 1;
  }
}
