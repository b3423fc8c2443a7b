// data/settings.h: the database settings, read from the environment.
//
// CLINIC_DB: the database location; a plain path opens the file with the
// embedded engine, "host:path" goes through a server. Default: the file
// dados/dados.fdb in the application folder (the folder of the running
// executable), created by clinic-setup.
// CLINIC_DB_USER: default "sysdba". CLINIC_DB_PASSWORD: default the built-in
// password. The password is never logged or shown by this program.
// Pure reads of the environment: any thread may call these.
#pragma once

#include <string>

namespace data {

struct DatabaseSettings {
    std::string location;
    std::string user;
    std::string password;
};

// Folder of the running executable, without a trailing separator.
std::string AppFolder();

std::string DatabaseLocation();
std::string DatabaseUser();
std::string DatabasePassword();
DatabaseSettings LoadDatabaseSettings();

// Points FIREBIRD at <app folder>/firebird when it is not set and that folder
// exists, so the embedded engine reads the project's configuration
// (ServerMode = SuperClassic: the server, clinic-setup, gbak and isql-fb can
// open the same file at once). Call it at process start, before any thread
// starts and before the first connection; later calls change nothing.
void UseProjectFirebirdRoot();

}  // namespace data
