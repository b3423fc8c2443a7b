// db/strings_list.h: TStrings, a list of text lines (statements, parameters).
//
// A statement is held as lines: SQL.Clear(), SQL.Add("..."), and SQL.Text()
// gives the lines joined by line breaks. Connection and transaction parameters
// are lines too ("user_name=sysdba"), read with Values(). The owner may set
// OnChange to learn about every change (a query closes itself when its
// statement changes). Not thread-safe: it belongs to its owner's thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class TStrings {
 public:
  TStrings() = default;
  TStrings(std::initializer_list<std::string> lines) : lines_(lines) {}
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  void Clear();
  void Add(std::string line);
  // Replaces every line: the text is split at line breaks (\n, \r\n).
  void SetText(std::string_view text);
  // The lines joined by "\n" (no line break after the last one).
  std::string Text() const;
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const {
    return lines_.at(static_cast<std::size_t>(index));
  }
  const std::vector<std::string>& Lines() const { return lines_; }

  // For "name=value" lines: the value of the first line whose name matches
  // without regard to case, or "" when none does.
  std::string Values(std::string_view name) const;

  // Called after every change. Set by the owner.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::string> lines_;
};

}  // namespace db
