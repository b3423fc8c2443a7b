// Database settings from the environment, with the system's defaults.
#include "data/settings.h"

#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace data {

namespace {

std::string Env(const char* name, std::string_view fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

}  // namespace

std::string AppFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string DatabaseLocation() { return Env("CLINIC_DB", AppFolder() + "/dados/dados.fdb"); }

std::string DatabaseUser() { return Env("CLINIC_DB_USER", "sysdba"); }

std::string DatabasePassword() {
    static constexpr std::string_view kDefaultPassword = "quilbront";  // the built-in default password
    return Env("CLINIC_DB_PASSWORD", kDefaultPassword);
}

void UseProjectFirebirdRoot() {
    const char* current = std::getenv("FIREBIRD");
    if (current && *current) return;
    const std::string root = AppFolder() + "/firebird";
    struct stat st {};
    if (stat((root + "/firebird.conf").c_str(), &st) == 0) setenv("FIREBIRD", root.c_str(), 0);
}

DatabaseSettings LoadDatabaseSettings() { return {DatabaseLocation(), DatabaseUser(), DatabasePassword()}; }

}  // namespace data
