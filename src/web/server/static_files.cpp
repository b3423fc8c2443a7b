#include "web/server/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "web/server/http_util.h"

namespace web {

namespace fs = std::filesystem;

namespace {

fs::path CanonicalOrEmpty(const fs::path& p) {
  if (p.empty()) return {};
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec || !fs::is_directory(c, ec)) return {};
  return c;
}

bool ContainsEncodedSeparator(std::string_view raw) {
  for (std::size_t i = 0; i + 2 < raw.size(); ++i) {
    if (raw[i] != '%') continue;
    char a = raw[i + 1], b = raw[i + 2];
    if (a == '2' && (b == 'f' || b == 'F')) return true;
    if (a == '5' && (b == 'c' || b == 'C')) return true;
  }
  return false;
}

// True when `p` equals `root` or lies below it (both canonical).
bool IsWithin(const fs::path& p, const fs::path& root) {
  const std::string& ps = p.native();
  const std::string& rs = root.native();
  if (ps.size() < rs.size() || ps.compare(0, rs.size(), rs) != 0) return false;
  return ps.size() == rs.size() || ps[rs.size()] == '/' || rs == "/";
}

// The path of an open file as the kernel resolved it; falls back to
// resolving `fallback` when /proc is not there. Empty when neither works.
fs::path OpenedPath(int fd, const fs::path& fallback) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n > 0 && target[0] == '/') return fs::path(std::string(target, static_cast<std::size_t>(n)));
  std::error_code ec;
  fs::path real = fs::canonical(fallback, ec);
  return ec ? fs::path() : real;
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

bool ReadWhole(int fd, std::uintmax_t size, std::string& out) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return done == size;
}

StaticFiles::StaticFiles(const fs::path& wwwroot, const fs::path& files)
    : wwwroot_(CanonicalOrEmpty(wwwroot)), files_(CanonicalOrEmpty(files)) {}

StaticFile StaticFiles::Resolve(std::string_view raw_path) const {
  StaticFile result;
  if (ContainsEncodedSeparator(raw_path)) return result;  // 404
  auto decoded = http_util::PercentDecode(raw_path);
  if (!decoded) {
    result.status = 400;
    return result;
  }
  const std::string& path = *decoded;
  if (path.empty() || path.front() != '/' || path.find('\\') != std::string::npos) return result;

  const fs::path* root = &wwwroot_;
  std::string_view rel(path);
  rel.remove_prefix(1);
  if (rel.rfind("files/", 0) == 0) {
    root = &files_;
    rel.remove_prefix(6);
  }
  if (root->empty()) return result;

  fs::path candidate = *root;
  bool any = false;
  while (!rel.empty()) {
    std::size_t slash = rel.find('/');
    std::string_view seg = rel.substr(0, slash);
    rel = slash == std::string_view::npos ? std::string_view{} : rel.substr(slash + 1);
    if (seg.empty()) continue;
    if (seg.front() == '.') return result;  // "..", "." and hidden names
    candidate /= seg;
    any = true;
  }
  if (!any) return result;

  FileHandle file(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == EACCES) result.status = 403;
    return result;  // absent, or a dangling link
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  fs::path real = OpenedPath(file.get(), candidate);
  if (real.empty()) return result;
  if (!IsWithin(real, *root)) {
    result.status = 403;
    return result;
  }

  result.status = 200;
  result.path = std::move(real);
  result.file = std::move(file);
  result.size = static_cast<std::uintmax_t>(st.st_size);
  result.modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  result.long_cache = root == &wwwroot_ && path.rfind("/lib/", 0) == 0;
  return result;
}

std::string MakeETag(std::uintmax_t size, std::chrono::system_clock::time_point modified) {
  auto secs = std::chrono::duration_cast<std::chrono::microseconds>(modified.time_since_epoch()).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(secs));
  return buf;
}

}  // namespace web
