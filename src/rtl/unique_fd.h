// rtl/unique_fd.h: an owned file descriptor, closed when its owner dies.
//
// Every raw descriptor the program opens (files, sockets, pipes, temporary
// files) goes into a UniqueFd at once, so no path out of a function leaks it.
// Moving hands the descriptor over; copying is deleted. Closing keeps errno as
// it was, so a caller may read errno after a failed open whatever goes out of
// scope in between. close() is for writers that must know whether the data
// reached the file (a failed close can mean lost writes). One thread at a time
// per object; the descriptor itself may be used from any thread.
#pragma once

namespace rtl {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it; the object is empty after.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor held (if any, errno kept) and holds `fd` instead.
  void reset(int fd = -1) noexcept;

  // Closes now; false when the kernel reported an error or nothing was open
  // (errno says which). The object is empty after, whatever the outcome.
  bool close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace rtl
