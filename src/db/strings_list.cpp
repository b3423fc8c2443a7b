// Lines of text with change notification.
#include "db/strings_list.h"

#include "rtl/strings.h"

namespace db {

void TStrings::Clear() {
  lines_.clear();
  Changed();
}

void TStrings::Add(std::string line) {
  lines_.push_back(std::move(line));
  Changed();
}

// A trailing line break adds no empty last line, and a \r before a break is dropped: a\r\nb\n
// gives {a, b}, a lone \n gives one empty line and an empty text gives no lines. OnChange is
// called once, after all lines are in place.
void TStrings::SetText(std::string_view text) {
  lines_.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!(end == text.size() && line.empty() && start == text.size() && !lines_.empty()))
      lines_.emplace_back(line);
    start = end + 1;
  }
  if (text.empty()) lines_.clear();
  Changed();
}

std::string TStrings::Text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += '\n';
    out += lines_[i];
  }
  return out;
}

// The name part is trimmed and upper-cased before comparing. The value is everything after the
// first '=', untrimmed. Lines without '=' are skipped.
std::string TStrings::Values(std::string_view name) const {
  const std::string wanted = rtl::UpperAscii(name);
  for (const std::string& line : lines_) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (rtl::UpperAscii(rtl::Trim(std::string_view(line).substr(0, eq))) == wanted)
      return line.substr(eq + 1);
  }
  return {};
}

}  // namespace db
