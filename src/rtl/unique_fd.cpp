#include "rtl/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace rtl {

void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

bool UniqueFd::close() noexcept {
  if (fd_ < 0) {
    errno = EBADF;  // as ::close(-1): nothing was open to be written
    return false;
  }
  return ::close(release()) == 0;
}

}  // namespace rtl
