// Named statement parameters.
#include "db/params.h"

#include <cmath>

#include "db/error.h"
#include "rtl/error.h"
#include "rtl/strings.h"

namespace db {

// Only the day part of the value is kept, through rtl::DateOf; SetAsTime below keeps only the time
// of day, through rtl::TimeOf.
void TParam::SetAsDate(rtl::TDateTime value) {
  kind_ = kDate;
  d_ = rtl::DateOf(value);
}

void TParam::SetAsTime(rtl::TDateTime value) {
  kind_ = kTime;
  d_ = rtl::TimeOf(value);
}

int64_t TParam::AsLargeInt() const {
  switch (kind_) {
    case kNull: return 0;
    case kInteger: return i_;
    case kString: return rtl::StrToInt64(s_);
    case kScaled: {
      double v = static_cast<double>(i_);
      for (int k = 0; k < scale_; ++k) v /= 10;
      return std::llround(v);
    }
    default: return std::llround(d_);
  }
}

double TParam::AsFloat() const {
  switch (kind_) {
    case kNull: return 0;
    case kInteger: return static_cast<double>(i_);
    case kString: return rtl::StrToFloat(s_);
    case kScaled: {
      double v = static_cast<double>(i_);
      for (int k = 0; k < scale_; ++k) v /= 10;
      return v;
    }
    default: return d_;
  }
}

std::string TParam::AsString() const {
  switch (kind_) {
    case kNull: return {};
    case kInteger: return std::to_string(i_);
    case kString: return s_;
    case kFloat: return rtl::FloatToStr(d_);
    case kDate: return rtl::DateToStr(d_);
    case kTime: return rtl::TimeToStr(d_);
    case kDateTime: return rtl::DateTimeToStr(d_);
    case kScaled: return rtl::ScaledToStr(i_, scale_);
  }
  return {};
}

// An integer is taken directly as a date-time number; scaled values go through AsFloat, and float,
// date and time kinds return d_ unchanged.
rtl::TDateTime TParam::AsDateTime() const {
  switch (kind_) {
    case kNull: return 0;
    case kString: return rtl::StrToDateTime(s_);
    case kInteger: return static_cast<double>(i_);
    default: return AsFloat();
  }
}

// Only the wanted name is upper-cased; stored names are compared as they are, so a parameter is
// found only when its stored name is upper case, as ParseParams produces them.
TParam* TParams::FindParam(std::string_view name) {
  const std::string wanted = rtl::UpperAscii(name);
  for (auto& p : items_)
    if (p->Name() == wanted) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name, const std::string& owner) {
  if (TParam* p = FindParam(name)) return *p;
  throw DataSetError(owner + ": parâmetro '" + std::string(name) + "' não encontrado");
}

// A name repeated in the list is kept once, at its first position. A kept parameter is moved out
// of items_, leaving a null there that the old check skips. A name not found gets a new NULL
// parameter, and old names no longer listed are dropped. Example: items A, B with names B, C, B
// gives B (its value kept) then C.
void TParams::Rebuild(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<TParam>> next;
  for (const std::string& name : names) {
    bool seen = false;
    for (auto& p : next)
      if (p->Name() == name) seen = true;
    if (seen) continue;
    std::unique_ptr<TParam> kept;
    for (auto& old : items_)
      if (old && old->Name() == name) kept = std::move(old);
    next.push_back(kept ? std::move(kept) : std::make_unique<TParam>(name));
  }
  items_ = std::move(next);
}

}  // namespace db
