// Writing a file so that no reader ever sees half of it.
//
// AtomicFile creates a uniquely named temporary file in the target's folder
// (".<name>.XXXXXX.tmp"); the caller writes into it and calls Commit, which
// closes it and renames it over the target in one step. Until Commit succeeds
// the target is untouched; if the object dies first (an exception), the
// temporary file is removed. Two writers of the same target never share a
// temporary file; the last rename wins, and each reader sees one whole file.
// One thread per object; copying deleted.
#pragma once

#include <string>
#include <string_view>

#include "rtl/unique_fd.h"

namespace report {

class AtomicFile {
 public:
  // Throws report::Error naming the folder when it cannot be written.
  explicit AtomicFile(std::string target);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  int fd() const { return fd_.get(); }
  const std::string& target() const { return target_; }
  const std::string& temp_path() const { return temp_; }

  void Write(std::string_view bytes);
  // Closes the temporary file and renames it to the target.
  void Commit();

 private:
  std::string target_;
  std::string temp_;
  rtl::UniqueFd fd_;
  bool committed_ = false;
};

// Reads a whole file; throws report::Error naming it when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Reads a whole file into *out; on failure returns false with the errno value.
bool TryReadWholeFile(const std::string& path, std::string* out, int* error);

}  // namespace report
