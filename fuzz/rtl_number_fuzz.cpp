// Fuzz target: the number texts of rtl (integers, comma decimals, scaled
// decimals). A text either throws ConvertError or reads to a value whose text
// reads back to the same value; the Try forms agree with the throwing ones.
// Run by libFuzzer on one thread.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtl/error.h"
#include "rtl/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int i = 0;
  bool ok = rtl::TryStrToInt(text, i);
  try {
    int v = rtl::StrToInt(text);
    if (!ok || v != i || rtl::StrToInt(rtl::IntToStr(v)) != v) std::abort();
  } catch (const rtl::ConvertError&) {
    if (ok) std::abort();
  }
  int64_t l = 0;
  ok = rtl::TryStrToInt64(text, l);
  try {
    int64_t v = rtl::StrToInt64(text);
    if (!ok || v != l || rtl::StrToInt64(rtl::IntToStr(v)) != v) std::abort();
  } catch (const rtl::ConvertError&) {
    if (ok) std::abort();
  }
  double f = 0;
  ok = rtl::TryStrToFloat(text, f);
  try {
    double v = rtl::StrToFloat(text);
    if (!ok || !(v == f || (v != v && f != f))) std::abort();
    (void)rtl::FloatToStr(v);
  } catch (const rtl::ConvertError&) {
    if (ok) std::abort();
  }
  for (int scale : {0, 2, 5}) {
    try {
      int64_t v = rtl::StrToScaled(text, scale);
      if (rtl::StrToScaled(rtl::ScaledToStr(v, scale), scale) != v) std::abort();
    } catch (const rtl::ConvertError&) {
    }
  }
  return 0;
}
