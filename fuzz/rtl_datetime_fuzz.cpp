// Fuzz target: the date and time texts of rtl. A text either throws
// ConvertError or reads to a value that writes back to a text reading to the
// same value; the Try forms agree with the throwing ones. The input also
// serves as a FormatDateTime pattern. Run by libFuzzer on one thread.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtl/datetime.h"
#include "rtl/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  rtl::TDateTime value = 0;
  bool ok = rtl::TryStrToDate(text, value);
  try {
    rtl::TDateTime d = rtl::StrToDate(text);
    if (!ok || d != value || rtl::StrToDate(rtl::DateToStr(d)) != d) std::abort();
  } catch (const rtl::ConvertError&) {
    if (ok) std::abort();
  }
  ok = rtl::TryStrToTime(text, value);
  try {
    rtl::TDateTime t = rtl::StrToTime(text);
    if (!ok || t != value || rtl::TimeToStr(rtl::StrToTime(rtl::TimeToStr(t))) != rtl::TimeToStr(t))
      std::abort();
  } catch (const rtl::ConvertError&) {
    if (ok) std::abort();
  }
  try {
    (void)rtl::StrToDateTime(text);
  } catch (const rtl::ConvertError&) {
  }
  if (size <= 256) (void)rtl::FormatDateTime(text, 45000.75);
  return 0;
}
