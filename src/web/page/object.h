// web/page/object.h: the smallest shared pieces of the page framework.
//
// TObject is the base of everything a handler can receive as its Sender
// (controls, forms, components) and of what a session keeps in its Data slot.
// TStringList is the name/value list that asynchronous handlers receive as
// EventParams and that controls use for items and script lines.
//
// Plain values: no locking. Like all page objects they are used only on the
// worker thread that holds the session's lock.
#pragma once

#include <string>
#include <vector>

namespace web {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

// What the session's Data slot holds (see TIWApplication::Data).
using TObjectBase = TObject;

// An ordered list of text lines; a line "name=value" is a name/value pair.
class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  void Add(const std::string& line) { lines_.push_back(line); }
  void Clear() { lines_.clear(); }
  void Delete(int index);
  const std::string& operator[](int index) const { return lines_.at(index); }
  std::string& operator[](int index) { return lines_.at(index); }
  int IndexOf(const std::string& line) const;  // exact match, -1 if absent

  // All lines, each followed by "\r\n".
  std::string Text() const;
  // Replaces the lines by those of `text` (split at "\r\n", "\n" or "\r").
  void SetText(const std::string& text);
  // Lines joined with `separator` and nothing after the last.
  std::string Join(const std::string& separator) const;

  // Name/value pairs. Names compare exactly.
  std::string Names(int index) const;                 // part before the first '='
  std::string ValueFromIndex(int index) const;        // part after the first '='
  std::string Values(const std::string& name) const;  // "" when absent
  int IndexOfName(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);  // adds when absent

  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<std::string>::const_iterator begin() const { return lines_.begin(); }
  std::vector<std::string>::const_iterator end() const { return lines_.end(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace web
