/*
 * Keeps a thread-local current session id, the private-name rules, and for each normalized path
 * the set of session ids holding it. Paths pass through Normal first, so Protect, IsPrivate, Give
 * and Owns compare the same spelling. EndSession and RemoveOlderThan delete files from disk
 * outside the lock.
 */
#include "web/server/session_files.h"

#include <system_error>

namespace web {
namespace fs = std::filesystem;

namespace {
thread_local std::string current_session;
}  // namespace

const std::string& CurrentSessionId() {
  return current_session;
}

// Saving the previous id lets a nested scope restore the outer session when it ends.
CurrentSessionScope::CurrentSessionScope(const std::string& id) : previous_(current_session) {
  current_session = id;
}

CurrentSessionScope::~CurrentSessionScope() {
  current_session = previous_;
}

SessionFiles& SessionFiles::Shared() {
  static SessionFiles files;
  return files;
}

fs::path SessionFiles::Normal(const fs::path& p) {
  std::error_code ec;
  // Only the folder is canonicalized and the file name is kept as given; when that fails the path
  // is normalized lexically instead.
  fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  if (ec) folder = p.parent_path().lexically_normal();
  return folder / p.filename();
}

void SessionFiles::Protect(const fs::path& folder, std::string name_prefix) {
  std::error_code ec;
  fs::path normal = fs::weakly_canonical(folder, ec);
  if (ec) normal = folder.lexically_normal();
  std::lock_guard lock(mutex_);
  rules_.push_back({normal, std::move(name_prefix)});
}

bool SessionFiles::IsPrivateLocked(const fs::path& normal) const {
  const std::string name = normal.filename().string();
  for (const Rule& r : rules_) {
    // The parent must equal the rule's folder exactly, so files in its subfolders are not private;
    // rfind at position 0 tests the prefix.
    if (normal.parent_path() == r.folder && name.rfind(r.prefix, 0) == 0) return true;
  }
  return false;
}

bool SessionFiles::IsPrivate(const fs::path& file) const {
  const fs::path normal = Normal(file);
  std::lock_guard lock(mutex_);
  return IsPrivateLocked(normal);
}

void SessionFiles::Give(const fs::path& file) {
  const std::string key = Normal(file).string();
  const std::string& session = CurrentSessionId();
  std::lock_guard lock(mutex_);
  auto& holders = owners_[key];
  if (!session.empty()) holders.insert(session);
}

bool SessionFiles::Owns(std::string_view session_id, const fs::path& file) const {
  if (session_id.empty()) return false;
  const std::string key = Normal(file).string();
  std::lock_guard lock(mutex_);
  auto it = owners_.find(key);
  // The set's transparent comparator lets find take the string_view without building a string.
  return it != owners_.end() && it->second.find(session_id) != it->second.end();
}

void SessionFiles::EndSession(std::string_view session_id) {
  std::vector<std::string> gone;
  {
    std::lock_guard lock(mutex_);
    for (auto it = owners_.begin(); it != owners_.end();) {
      auto held = it->second.find(session_id);
      if (held == it->second.end()) {
        ++it;
        continue;
      }
      it->second.erase(held);
      if (it->second.empty()) {
        gone.push_back(it->first);
        it = owners_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Files are removed after the lock is released; a failed removal is ignored, and the file is
  // already forgotten.
  for (const auto& f : gone) {
    std::error_code ec;
    fs::remove(f, ec);
  }
}

int SessionFiles::RemoveOlderThan(std::chrono::seconds age) {
  std::vector<Rule> rules;
  {
    std::lock_guard lock(mutex_);
    // Rules are copied so the directory walk runs without holding the lock.
    rules = rules_;
  }
  const auto limit = fs::file_time_type::clock::now() - age;
  int removed = 0;
  for (const Rule& r : rules) {
    std::error_code ec;
    for (fs::directory_iterator it(r.folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path p = it->path();
      if (p.filename().string().rfind(r.prefix, 0) != 0) continue;
      std::error_code e2;
      // Only regular files last written before the limit go; an error on either check skips the
      // file.
      if (!it->is_regular_file(e2) || it->last_write_time(e2) > limit || e2) continue;
      if (fs::remove(p, e2)) {
        ++removed;
        std::lock_guard lock(mutex_);
        // A removed file is forgotten even if sessions still held it.
        owners_.erase(p.string());
      }
    }
  }
  return removed;
}

}  // namespace web
