// rtl/executable_folder.h: the folder of the running executable, the
// application folder every program of the project starts from (its
// templates, files, web root and database sit beside it).
// Reads /proc/self/exe; any thread may call it.
#pragma once

#include <string>

namespace rtl {

// The folder without a trailing '/' ("/" for the root; "." when the
// executable's path cannot be read).
std::string ExecutableFolder();

}  // namespace rtl
