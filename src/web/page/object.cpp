/*
 * Implements TStringList's line operations and its name=value lookups over one vector of lines.
 * Names match exactly, up to the first '=' of a line.
 */
#include "web/page/object.h"

#include <stdexcept>

namespace web {

void TStringList::Delete(int index) {
  // Any index outside 0..Count()-1 throws. operator[], Names and ValueFromIndex get the same check
  // through at().
  if (index < 0 || index >= Count())
    throw std::out_of_range("TStringList::Delete: índice fora da lista");
  lines_.erase(lines_.begin() + index);
}

int TStringList::IndexOf(const std::string& line) const {
  for (int i = 0; i < Count(); ++i) {
    if (lines_[i] == line) return i;
  }
  return -1;
}

std::string TStringList::Text() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(const std::string& text) {
  lines_.clear();
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // "\r\n" counts as one break, so "a\r\nb" gives {"a","b"}, while "a\n\nb" gives {"a","","b"}.
    if (c == '\r' || c == '\n') {
      lines_.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // A final break adds no empty line. Because of this, SetText(Text()) gives back the same lines
  // whenever no line holds '\r' or '\n'.
  if (!line.empty()) lines_.push_back(line);
}

std::string TStringList::Join(const std::string& separator) const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += separator;
    out += lines_[i];
  }
  return out;
}

std::string TStringList::Names(int index) const {
  const std::string& line = lines_.at(index);
  // For a line without '=', both the name and the value are empty.
  auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = lines_.at(index);
  auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = lines_[i];
    // The '=' must follow the name directly, so "ab=1" does not match "a". The size test keeps
    // line[name.size()] in range.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == '=') {
      return i;
    }
  }
  return -1;
}

std::string TStringList::Values(const std::string& name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (i < 0) {
    // A new pair is appended; otherwise only the first matching line is replaced.
    lines_.push_back(name + "=" + value);
  } else {
    lines_[i] = name + "=" + value;
  }
}

}  // namespace web
