/*
 * Maps a raw request path to an open regular file under one of two folder handles and refuses
 * every path that could lead outside them. Resolve first rejects encoded slashes and backslashes
 * and then decodes the path. It picks the files folder for "/files/" and wwwroot otherwise, and
 * rebuilds a clean relative path that contains no dot segments. Open resolves that path with
 * openat2 beneath the folder's descriptor. When the kernel refuses a link or lacks openat2, Open
 * uses a plain open and checks the real path of the descriptor it got. The ENOSYS flag is shared
 * by every instance and thread.
 */
#include "web/server/static_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>

#include "web/server/http_util.h"

namespace web {

namespace fs = std::filesystem;

namespace {

// Once this is set, every later Open in any thread skips openat2. Relaxed ordering is enough,
// because a thread that still reads false only gets one more ENOSYS and then takes the fallback.
std::atomic<bool> g_openat2_missing{false};  // the kernel answered ENOSYS once

// RESOLVE_BENEATH makes the kernel fail with EXDEV on any step that leaves `dir`, such as "..", an
// absolute link or a link out. RESOLVE_NO_MAGICLINKS refuses /proc-style links. On failure this
// returns -1 with errno set.
int OpenBeneath(int dir, const char* rel, int flags) {
  open_how how{};
  how.flags = static_cast<__u64>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, dir, rel, &how, sizeof how));
}

// This check must run before decoding, because after PercentDecode "%2F" cannot be told apart from
// a real slash. For example, "/a%2F..%2Fb" is refused here. A '%' in the last two characters is
// left for PercentDecode to judge.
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
  // A plain prefix test is not enough, so the character after the prefix must be a separator. With
  // root "/srv/www", "/srv/www/a" passes but "/srv/wwwx/a" fails at index 8. A root of "/" accepts
  // every absolute path.
  if (ps.size() < rs.size() || ps.compare(0, rs.size(), rs) != 0) return false;
  return ps.size() == rs.size() || ps[rs.size()] == '/' || rs == "/";
}

// The path of an open file as the kernel resolved it; falls back to
// resolving `fallback` when /proc is not there. Empty when neither works.
fs::path OpenedPath(int fd, const fs::path& fallback) {
  // readlink does not NUL-terminate its result, so only the returned length n is used. A target
  // that is not absolute (for example, an anonymous inode) falls through to resolving `fallback`
  // by name.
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

// pread reads at explicit offsets, so the descriptor's own file offset is not moved. A return of 0
// means the file ended before `size` bytes, and an EINTR retries the same offset.
bool ReadWhole(int fd, std::size_t size, char* out) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

StaticFiles::Root StaticFiles::OpenRoot(const fs::path& p) {
  Root root;
  if (p.empty()) return root;
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec || !fs::is_directory(c, ec)) return root;
  // This is an O_PATH handle, used only as the anchor for openat2. If opening it fails, `path`
  // stays empty and every path under this root answers 404.
  root.dir = rtl::UniqueFd(::open(c.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.dir.get() < 0) return root;
  // `path` is set only after the handle opened, so a non-empty path always comes with a valid
  // descriptor.
  root.path = std::move(c);
  return root;
}

StaticFiles::StaticFiles(const fs::path& wwwroot, const fs::path& files)
    : wwwroot_(OpenRoot(wwwroot)), files_(OpenRoot(files)) {}

rtl::UniqueFd StaticFiles::Open(const Root& root, const std::string& rel, const fs::path& full,
                                int& status) const {
  // O_NONBLOCK keeps a FIFO placed in the folder from blocking the open. Resolve's S_ISREG check
  // refuses such a file afterwards.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  // Any failure not classified below stays 404.
  status = 404;
  if (!g_openat2_missing.load(std::memory_order_relaxed)) {
    rtl::UniqueFd file(OpenBeneath(root.dir.get(), rel.c_str(), kFlags));
    if (file.get() >= 0) {
      status = 200;
      return file;
    }
    // ENOSYS goes on to the checked plain open below, and so do all later calls.
    if (errno == ENOSYS) {
      g_openat2_missing = true;
    } else if (errno == EACCES) {
      status = 403;
      return {};
    } else if (errno == EMFILE || errno == ENFILE) {
      status = 503;  // out of descriptors: the file may well exist
      return {};
    } else if (errno != EXDEV) {
      return {};  // absent, a dangling link, a loop
    }
  }
  // A link the kernel would not follow beneath the folder (an absolute one,
  // or one leading out), or no openat2: open, then check where it landed.
  rtl::UniqueFd file(::open(full.c_str(), kFlags));
  if (file.get() < 0) {
    if (errno == EACCES) status = 403;
    if (errno == EMFILE || errno == ENFILE) status = 503;
    return {};
  }
  fs::path real = OpenedPath(file.get(), full);
  // If neither /proc nor canonical can say where the file landed, it is refused as 404 rather than
  // served unchecked.
  if (real.empty()) return {};
  if (!IsWithin(real, root.path)) {
    status = 403;
    return {};
  }
  status = 200;
  return file;
}

StaticFile StaticFiles::Resolve(std::string_view raw_path) const {
  StaticFile result;
  if (ContainsEncodedSeparator(raw_path)) return result;  // 404
  auto decoded = http_util::PercentDecode(raw_path);
  if (!decoded) {
    result.status = 400;
    return result;
  }
  const std::string& path = *decoded;
  // The path is checked again after decoding: a decoded backslash or a path without a leading
  // slash answers 404.
  if (path.empty() || path.front() != '/' || path.find('\\') != std::string::npos) return result;

  const Root* root = &wwwroot_;
  std::string_view rest(path);
  rest.remove_prefix(1);
  // Only "/files/..." selects the files folder. A bare "/files" stays in wwwroot, as the relative
  // name "files".
  if (rest.rfind("files/", 0) == 0) {
    root = &files_;
    rest.remove_prefix(6);
  }
  if (root->path.empty()) return result;

  std::string rel;
  rel.reserve(rest.size());
  // Empty segments are skipped and dot segments end the walk. For example, "/a//b/c/" becomes
  // "a/b/c", while "/a/%2e%2e/b", which decodes to "..", is refused here.
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (seg.empty()) continue;
    if (seg.front() == '.') return result;  // "..", "." and hidden names
    if (!rel.empty()) rel.push_back('/');
    rel.append(seg);
  }
  // "/" and "/files/" reduce to nothing and answer 404.
  if (rel.empty()) return result;

  fs::path full = root->path / rel;
  int status = 404;
  rtl::UniqueFd file = Open(*root, rel, full, status);
  if (status != 200) {
    result.status = status;
    return result;
  }
  struct stat st {};
  // Directories, devices and FIFOs answer 404, and the UniqueFd closes the descriptor on return.
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;

  result.status = 200;
  result.path = std::move(full);
  result.file = std::move(file);
  result.size = static_cast<std::uintmax_t>(st.st_size);
  result.modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  // The test uses the decoded path and applies only to wwwroot, so "/files/lib/..." never gets the
  // long cache.
  result.long_cache = root == &wwwroot_ && path.rfind("/lib/", 0) == 0;
  return result;
}

// The tag is the hex of the size and the modification time in microseconds, quoted. For example,
// size 255 modified 1 s after the epoch gives "ff-f4240", and any change of either value changes
// the tag.
std::string MakeETag(std::uintmax_t size, std::chrono::system_clock::time_point modified) {
  auto secs =
      std::chrono::duration_cast<std::chrono::microseconds>(modified.time_since_epoch()).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(secs));
  return buf;
}

}  // namespace web
