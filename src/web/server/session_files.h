// Files that belong to browser sessions (a record sheet they printed, a day
// sheet): served only to those sessions and removed when the last of them
// ends.
//
// The host declares at start which names are private (a folder of a static
// root and a name prefix, e.g. <wwwroot>/pdf and "consulta-"). A request for
// a private name is answered only when its session cookie names a session
// that was given that file; every other request gets 404, as if the file did
// not exist. The application gives a file to the session whose request runs
// on the calling thread (CurrentSessionId, set by SessionManager::Serve).
// Two sessions that print the same sheet (the same name, made from the same
// data) both keep it: the later print gives the file to the second without
// taking it from the first. When a session ends (SessionManager calls
// EndSession) it gives up its files; a file nobody holds any more is
// removed. RemoveOlderThan sweeps the private names left behind by an
// earlier run or a crash.
//
// One process-wide registry (Shared); any thread may call every member.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "web/session_services.h"  // CurrentSessionId

namespace web {

// Sets CurrentSessionId for the lifetime of the object (SessionManager only).
class CurrentSessionScope {
 public:
  explicit CurrentSessionScope(const std::string& id);
  ~CurrentSessionScope();
  CurrentSessionScope(const CurrentSessionScope&) = delete;
  CurrentSessionScope& operator=(const CurrentSessionScope&) = delete;

 private:
  std::string previous_;
};

class SessionFiles {
 public:
  static SessionFiles& Shared();

  // Names in `folder` that start with `name_prefix` are private from now on.
  void Protect(const std::filesystem::path& folder, std::string name_prefix);

  // True when `file` (a path inside a static root) is a private name.
  bool IsPrivate(const std::filesystem::path& file) const;

  // Gives `file` to the session serving on this thread (beside the sessions
  // that hold it already). Without a current session nobody new owns it.
  void Give(const std::filesystem::path& file);

  // True when `file` was given to the session `session_id`.
  bool Owns(std::string_view session_id, const std::filesystem::path& file) const;

  // The session gives up its files; those nobody else holds are removed.
  void EndSession(std::string_view session_id);

  // Removes the private files not modified within `age`, and forgets them.
  // Returns how many were removed.
  int RemoveOlderThan(std::chrono::seconds age);

 private:
  struct Rule {
    std::filesystem::path folder;
    std::string prefix;
  };
  static std::filesystem::path Normal(const std::filesystem::path& p);
  bool IsPrivateLocked(const std::filesystem::path& normal) const;

  mutable std::mutex mutex_;
  std::vector<Rule> rules_;                             // guarded by mutex_
  // file -> the ids of the sessions holding it; guarded by mutex_
  std::unordered_map<std::string, std::set<std::string, std::less<>>> owners_;
};

}  // namespace web
