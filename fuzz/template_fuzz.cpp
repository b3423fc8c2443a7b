// Fuzz target: the page template parser. Every byte of literal text in a
// template is kept, so the parsed literal size never exceeds the input.
// Run by libFuzzer on one thread.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/page/template_processor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string html(reinterpret_cast<const char*>(data), size);
  auto parsed = web::ParseTemplate(html);
  if (!parsed) std::abort();
  std::size_t literal = 0;
  for (const auto& segment : parsed->segments)
    if (segment.kind == web::TemplateSegment::kText) literal += segment.text.size();
  if (literal > size) std::abort();
  return 0;
}
