/*
 * Writes through a temporary file made beside the target with mkostemps. Write fills it and Commit
 * renames it over the target. The destructor closes the descriptor and removes the temporary file
 * unless Commit succeeded. The read helpers open a file and read it to the end in 64 KiB chunks;
 * ReadWholeFile turns a failure into a message.
 */
#include "report/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "report/error.h"

namespace report {
namespace {

std::string SysError(int err) {
  return std::strerror(err);
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  if (target_.empty()) throw Error("Nenhum nome de arquivo foi dado para gravar.");
  const std::filesystem::path path(target_);
  std::string dir = path.parent_path().string();
  const std::string base = path.filename().string();
  if (base.empty())
    throw Error("O nome de arquivo " + target_ + " não tem nome de arquivo no fim.");
  // For target out/a.pdf the pattern is out/.a.pdf.XXXXXX.tmp. mkostemps keeps the 4-character
  // .tmp suffix and replaces the six X's, and being in the target's folder lets rename replace the
  // target in one step.
  std::string pattern = (dir.empty() ? std::string() : dir + "/") + "." + base + ".XXXXXX.tmp";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  fd_.reset(::mkostemps(buf.data(), 4, O_CLOEXEC));
  if (!fd_.valid()) {
    // errno is saved first because building the messages could change it.
    const int err = errno;
    if (dir.empty()) dir = ".";
    if (err == ENOENT || err == ENOTDIR)
      throw Error("A pasta " + dir + " não existe; não foi possível gravar " + target_ + ".");
    throw Error("Não foi possível gravar " + target_ + " na pasta " + dir + ": " + SysError(err) +
                ".");
  }
  temp_.assign(buf.data());
  ::fchmod(fd_.get(), 0644);  // like a file made with the usual umask; mkstemp gives 0600
}

AtomicFile::~AtomicFile() {
  fd_.reset();
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked; the loop drops what was written and retries after
    // EINTR.
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error("Falha ao gravar " + target_ + ": " + SysError(errno) + ".");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void AtomicFile::Commit() {
  if (committed_) return;
  // If close or rename fails, committed_ stays false, so the destructor still removes the
  // temporary file; a second Commit after a success does nothing.
  if (!fd_.close()) throw Error("Falha ao gravar " + target_ + ": " + SysError(errno) + ".");
  if (::rename(temp_.c_str(), target_.c_str()) != 0)
    throw Error("Não foi possível pôr " + target_ + " no lugar: " + SysError(errno) + ".");
  committed_ = true;
}

bool TryReadWholeFile(const std::string& path, std::string* out, int* error) {
  // out is cleared first; after a read error midway it keeps the chunks already read.
  out->clear();
  const rtl::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    *error = errno;
    return false;
  }
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  std::string out;
  int err = 0;
  if (!TryReadWholeFile(path, &out, &err)) {
    if (err == ENOENT || err == ENOTDIR) throw Error("Arquivo não encontrado: " + path);
    throw Error("Não foi possível ler " + path + ": " + SysError(err) + ".");
  }
  return out;
}

}  // namespace report
