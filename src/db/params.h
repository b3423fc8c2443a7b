// db/params.h: TParam and TParams, the named parameters of a statement.
//
// A statement names its parameters as :NAME (case does not matter); they are
// bound as values, never spliced into the text. A parameter keeps the value
// and kind its setter gave it; when the statement runs the value is converted
// to the type the database expects (a text such as "12" to an integer, a
// date-time to a date), and a text that does not convert fails with a clear
// message. Clear() sets NULL. One thread at a time, like the query.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/datetime.h"

namespace db {

class TParam {
 public:
  enum Kind { kNull, kInteger, kString, kFloat, kDate, kTime, kDateTime, kScaled };

  explicit TParam(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  Kind ValueKind() const { return kind_; }
  bool IsNull() const { return kind_ == kNull; }

  void SetAsInteger(int64_t value) {
    kind_ = kInteger;
    i_ = value;
  }
  void SetAsString(std::string_view value) {
    kind_ = kString;
    s_ = value;
  }
  void SetAsFloat(double value) {
    kind_ = kFloat;
    d_ = value;
  }
  // Date only: the time of day is dropped.
  void SetAsDate(rtl::TDateTime value);
  void SetAsTime(rtl::TDateTime value);
  void SetAsDateTime(rtl::TDateTime value) {
    kind_ = kDateTime;
    d_ = value;
  }
  void SetAsScaled(int64_t scaled, int scale) {
    kind_ = kScaled;
    i_ = scaled;
    scale_ = scale;
  }
  void Clear() {
    kind_ = kNull;
    s_.clear();
  }

  int64_t AsLargeInt() const;
  int AsInteger() const { return static_cast<int>(AsLargeInt()); }
  std::string AsString() const;
  double AsFloat() const;
  rtl::TDateTime AsDateTime() const;
  int Scale() const { return scale_; }
  int64_t RawInt() const { return i_; }
  double RawDouble() const { return d_; }
  const std::string& RawString() const { return s_; }

 private:
  std::string name_;
  Kind kind_ = kNull;
  int64_t i_ = 0;
  double d_ = 0;
  int scale_ = 0;
  std::string s_;
};

class TParams {
 public:
  TParams() = default;
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TParam& operator[](int index) { return *items_.at(static_cast<std::size_t>(index)); }
  TParam* FindParam(std::string_view name);
  // Throws DataSetError naming the parameter when it does not exist.
  TParam& ParamByName(std::string_view name, const std::string& owner);
  // Replaces the list by these names, keeping the values of names that stay.
  void Rebuild(const std::vector<std::string>& names);

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace db
