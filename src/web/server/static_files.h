// Maps request paths to files of the two static folders: wwwroot at "/" and
// the files folder at "/files/". The mapping never leaves its folder: ".."
// and "." segments (also when written %2e), encoded slashes and backslashes,
// hidden names (leading dot) and symbolic links that point out of the folder
// are refused. The kernel resolves the path beneath the folder's own handle
// (openat2 with RESOLVE_BENEATH), so a link swapped in between cannot lead
// out either; where that refuses a path that may still be inside (absolute
// links) or the kernel lacks openat2, the opened file's real path is checked.
// Immutable after construction; any thread may call Resolve.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "rtl/unique_fd.h"

namespace web {

struct StaticFile {
  int status = 404;            // 200 found; 400 bad escape; 403 outside its folder; 404 absent
  std::filesystem::path path;  // the file as requested (for its type), when status is 200
  rtl::UniqueFd file;          // the file, open for reading, when status is 200
  std::uintmax_t size = 0;
  std::chrono::system_clock::time_point modified;
  bool long_cache = false;  // under /lib/: the browser may keep it for a long time
};

class StaticFiles {
 public:
  // Either folder may be empty or missing: its paths then answer 404.
  StaticFiles(const std::filesystem::path& wwwroot, const std::filesystem::path& files);

  // `raw_path` is the request target's path as sent (still percent-encoded, no query).
  StaticFile Resolve(std::string_view raw_path) const;

  const std::filesystem::path& wwwroot() const { return wwwroot_.path; }
  const std::filesystem::path& files() const { return files_.path; }

 private:
  struct Root {
    std::filesystem::path path;  // canonical, or empty when missing
    rtl::UniqueFd dir;           // the folder, opened once
  };
  static Root OpenRoot(const std::filesystem::path& p);
  rtl::UniqueFd Open(const Root& root, const std::string& rel, const std::filesystem::path& full,
                     int& status) const;

  Root wwwroot_;
  Root files_;
};

// The ETag of a file version: size and modification time.
// Reads `size` bytes of an open file from its start into `out`; false when
// the file is shorter or a read fails.
bool ReadWhole(int fd, std::size_t size, char* out);

std::string MakeETag(std::uintmax_t size, std::chrono::system_clock::time_point modified);

}  // namespace web
