// Reading and checking the settings of the environment (see settings.h).
#include "data/settings.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rtl/host_name.h"

namespace data {

namespace {

// Fallback for CLINIC_DB_PASSWORD when that variable is unset or empty; DescribeSettings never
// prints it.
constexpr std::string_view kDefaultPassword = "quilbront";  // the built-in default password

// The variable's value, or fallback when it is unset or set to empty text, so an empty
// CLINIC_ADDRESS still gives 0.0.0.0.
std::string Env(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(fallback);
}

// A whole number from first to last (decimal digits only, no sign or blanks),
// or the fallback when the variable is unset; SettingsError otherwise.
long EnvWhole(const char* name, long fallback, long first, long last, const char* what) {
  const char* text = std::getenv(name);
  // An empty value counts as unset, and the fallback is returned without the range check.
  if (!text || !*text) return fallback;
  long value = 0;
  bool digits = true;
  // Reads digits left to right; any other character, including a sign, a blank or a decimal point,
  // rejects the whole value.
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') {
      digits = false;
      break;
    }
    value = value * 10 + (*c - '0');
    // Stops once the value passes last, so with last at most 60,000,000 it never exceeds last*10+9
    // and cannot overflow a long; CLINIC_PORT=70000 stops at 70000 and fails below.
    if (value > last) break;
  }
  // Values below first fail here too: CLINIC_PORT=0 gives 0 < 1 and throws with the variable's
  // name and the received text.
  if (!digits || value < first || value > last)
    throw SettingsError(std::string("A variável ") + name + " deve ser " + what +
                        " (valor recebido: \"" + text + "\").");
  return value;
}

// True when inet_pton parses the text as IPv4 or IPv6; the buffer is sized for in6_addr, the
// larger of the two, and brackets or a port make both parses fail.
bool IsAddress(const std::string& text) {
  unsigned char buffer[sizeof(struct in6_addr)];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// The names and addresses a browser on the clinic's network reaches this
// machine by: its host name (and the short one), every interface address,
// and the loopback names.
std::vector<std::string> MachineHosts() {
  // Loopback names come first, so they stay listed even when gethostname and getifaddrs both fail;
  // IPv6 is bracketed as a Host header writes it.
  std::vector<std::string> hosts = {"localhost", "127.0.0.1", "[::1]"};
  // Skips empty text and repeats, so the list keeps first-seen order without duplicates.
  auto add = [&](const std::string& host) {
    if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end())
      hosts.push_back(host);
  };
  char name[256] = {};
  // The buffer is zeroed and gethostname gets one byte less, so the name stays terminated even
  // when truncated.
  if (gethostname(name, sizeof name - 1) == 0) {
    const std::string full = rtl::HostName(name);
    add(full);
    // The short name is the text before the first dot, e.g. recepcao for recepcao.clinica.local; a
    // name without a dot gives itself again, which add skips.
    add(full.substr(0, full.find('.')));
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
      if (!a->ifa_addr) continue;
      char text[INET6_ADDRSTRLEN] = {};
      if (a->ifa_addr->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) add(text);
      } else if (a->ifa_addr->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
        if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text))
          add("[" + std::string(text) + "]");
      }
    }
    // Freed only after getifaddrs succeeded; on failure the list keeps just the loopback and host
    // names.
    freeifaddrs(list);
  }
  return hosts;
}

std::vector<std::string> ReadHosts() {
  const char* text = std::getenv("CLINIC_HOSTS");
  if (!text || !*text) return MachineHosts();
  std::vector<std::string> hosts;
  std::string_view rest = text;
  // Each pass takes the text up to the next comma; after the last comma the rest is the final
  // item, so a trailing comma yields an empty one.
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::string host = rtl::HostName(item);
    // An item for which rtl::HostName returns empty text stops start-up with SettingsError quoting
    // that item.
    if (host.empty())
      throw SettingsError(
          "A variável CLINIC_HOSTS deve ser uma lista de nomes ou endereços separados por "
          "vírgula, como agenda.clinica.com.br,192.168.0.10 (item inválido: \"" +
          std::string(item) + "\").");
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return hosts;
}

}  // namespace

Settings ReadSettings(const std::string& app_folder) {
  Settings s;
  // Trailing slashes are trimmed before anything else because the CLINIC_DB,
  // CLINIC_PRINTER_PROGRAM and CLINIC_PRINT_SPOOL defaults are built on app_folder: /opt/clinica//
  // becomes /opt/clinica, while / stays /.
  s.app_folder = app_folder;
  while (s.app_folder.size() > 1 && s.app_folder.back() == '/') s.app_folder.pop_back();
  s.port = static_cast<int>(
      EnvWhole("CLINIC_PORT", 3070, 1, 65535, "um número de porta entre 1 e 65535"));
  s.address = Env("CLINIC_ADDRESS", "0.0.0.0");
  if (!IsAddress(s.address))
    throw SettingsError(
        "A variável CLINIC_ADDRESS deve ser um endereço IP, como 0.0.0.0 ou 127.0.0.1 (valor "
        "recebido: \"" +
        s.address + "\").");
  s.session_timeout_minutes = static_cast<int>(EnvWhole("CLINIC_SESSION_TIMEOUT", 10, 1, 1'000'000,
                                                        "um número inteiro positivo de minutos"));
  // The seconds default is the minutes times 60 as a long, so CLINIC_SESSION_TIMEOUT=15 alone
  // gives 900 s; CLINIC_SESSION_TIMEOUT_SECONDS overrides it without changing the minutes.
  s.session_timeout_seconds =
      static_cast<int>(EnvWhole("CLINIC_SESSION_TIMEOUT_SECONDS", s.session_timeout_minutes * 60L,
                                1, 60'000'000, "um número inteiro positivo de segundos"));
  s.database.location = Env("CLINIC_DB", s.app_folder + "/dados/dados.fdb");
  s.database.user = Env("CLINIC_DB_USER", "sysdba");
  s.database.password = Env("CLINIC_DB_PASSWORD", kDefaultPassword);
  s.db_wait_limit_seconds = static_cast<int>(EnvWhole(
      "CLINIC_DB_WAIT_LIMIT", 10, 1, 3600, "um número inteiro de segundos entre 1 e 3600"));
  s.printer_program = Env("CLINIC_PRINTER_PROGRAM", s.app_folder + "/impressor");
  s.print_spool = Env("CLINIC_PRINT_SPOOL", s.app_folder + "/spool");
  s.max_sessions = static_cast<int>(
      EnvWhole("CLINIC_MAX_SESSIONS", 200, 1, 100'000, "um número inteiro positivo de sessões"));
  s.max_sessions_per_address = static_cast<int>(EnvWhole(
      "CLINIC_MAX_SESSIONS_PER_ADDRESS", 30, 1, 100'000, "um número inteiro positivo de sessões"));
  s.print_spool_days = static_cast<int>(
      EnvWhole("CLINIC_PRINT_SPOOL_DAYS", 7, 1, 36'500, "um número inteiro positivo de dias"));
  s.max_live_streams = static_cast<int>(EnvWhole("CLINIC_MAX_LIVE_STREAMS", 500, 1, 100'000,
                                                 "um número inteiro positivo de conexões"));
  s.max_live_streams_per_session =
      static_cast<int>(EnvWhole("CLINIC_MAX_LIVE_STREAMS_PER_SESSION", 10, 1, 1'000,
                                "um número inteiro positivo de conexões"));
  s.max_connections_per_address =
      static_cast<int>(EnvWhole("CLINIC_MAX_CONNECTIONS_PER_ADDRESS", 64, 1, 1'000'000,
                                "um número inteiro positivo de conexões"));
  s.hosts = ReadHosts();
  // The 0 or 1 from EnvWhole becomes the bool https.
  s.https = EnvWhole("CLINIC_HTTPS", 0, 0, 1, "0 ou 1 (1: acesso por HTTPS através de um proxy)");
  return s;
}

// The checks run in order and only the first failure is reported: errno from stat, a path that is
// not a folder, or errno when access lacks read or search permission.
void CheckServerFolders(const Settings& settings) {
  const std::string templates = settings.app_folder + "/Templates";
  struct stat st {};
  std::string reason;
  if (stat(templates.c_str(), &st) != 0)
    reason = std::strerror(errno);
  else if (!S_ISDIR(st.st_mode))
    reason = "não é uma pasta";
  else if (access(templates.c_str(), R_OK | X_OK) != 0)
    reason = std::strerror(errno);
  if (!reason.empty())
    throw SettingsError("A pasta de modelos das páginas " + templates + " não pode ser lida (" +
                        reason + "); confira a pasta da aplicação " + settings.app_folder + ".");
}

std::string DescribeSettings(const Settings& s) {
  std::string hosts;
  // Hosts are joined with commas and no leading one; the database password is left out of the
  // line.
  for (const std::string& host : s.hosts) hosts += (hosts.empty() ? "" : ",") + host;
  return "Configuração: pasta da aplicação " + s.app_folder + ", CLINIC_ADDRESS=" + s.address +
         ", CLINIC_PORT=" + std::to_string(s.port) +
         ", CLINIC_SESSION_TIMEOUT=" + std::to_string(s.session_timeout_minutes) + " min (" +
         std::to_string(s.session_timeout_seconds) + " s), CLINIC_DB=" + s.database.location +
         ", CLINIC_DB_USER=" + s.database.user +
         ", CLINIC_DB_WAIT_LIMIT=" + std::to_string(s.db_wait_limit_seconds) + " s" +
         ", CLINIC_PRINTER_PROGRAM=" + s.printer_program + ", CLINIC_PRINT_SPOOL=" + s.print_spool +
         ", CLINIC_MAX_SESSIONS=" + std::to_string(s.max_sessions) +
         ", CLINIC_MAX_SESSIONS_PER_ADDRESS=" + std::to_string(s.max_sessions_per_address) +
         ", CLINIC_PRINT_SPOOL_DAYS=" + std::to_string(s.print_spool_days) +
         ", CLINIC_MAX_LIVE_STREAMS=" + std::to_string(s.max_live_streams) +
         ", CLINIC_MAX_LIVE_STREAMS_PER_SESSION=" + std::to_string(s.max_live_streams_per_session) +
         ", CLINIC_MAX_CONNECTIONS_PER_ADDRESS=" + std::to_string(s.max_connections_per_address) +
         ", CLINIC_HOSTS=" + hosts + ", CLINIC_HTTPS=" + (s.https ? "1" : "0");
}

void UseProjectFirebirdRoot(const std::string& app_folder) {
  const char* current = std::getenv("FIREBIRD");
  if (current && *current) return;
  const std::string root = app_folder + "/firebird";
  struct stat st {};
  // A non-empty FIREBIRD is kept; otherwise FIREBIRD is set only when firebird.conf exists under
  // the project folder, and overwrite 0 leaves any existing value.
  if (stat((root + "/firebird.conf").c_str(), &st) == 0) setenv("FIREBIRD", root.c_str(), 0);
}

}  // namespace data
