// Fuzz target: the report layout file reader. A text either fails with a
// LayoutFileError (naming the line) or gives a layout that writes back to a
// text which reads again to the same text. Run by libFuzzer on one thread.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/error.h"
#include "report/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  report::Layout layout;
  try {
    layout = report::ReadLayout(text, "fuzz.rtm");
  } catch (const report::LayoutFileError&) {
    return 0;
  }
  std::string written = report::WriteLayout(layout);
  std::string again = report::WriteLayout(report::ReadLayout(written, "again.rtm"));
  if (again != written) std::abort();
  return 0;
}
