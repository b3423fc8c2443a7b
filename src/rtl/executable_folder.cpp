/*
 * Reads the path of the running executable from /proc/self/exe and cuts it at its last slash,
 * keeping "/" when the file sits at the root.
 */
#include "rtl/executable_folder.h"

#include <unistd.h>

namespace rtl {

std::string ExecutableFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  const std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace rtl
