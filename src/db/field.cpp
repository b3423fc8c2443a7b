// Field values: reading, display texts and converting setters.
#include "db/field.h"

#include <cmath>
#include <limits>

#include "db/dataset.h"
#include "db/dataset_impl.h"
#include "db/error.h"
#include "rtl/error.h"
#include "rtl/strings.h"

namespace db {

namespace {

// Divides by 10^scale, so 15050 with scale 2 gives 150.5; scale is an index into rtl::kPow10 and
// must lie within that table.
double ScaledToDouble(int64_t v, int scale) {
  return static_cast<double>(v) / static_cast<double>(rtl::kPow10[scale]);
}

// Moves an integer between decimal scales one digit at a time. Going up multiplies by 10 each
// step; going down drops the last digit and rounds half away from zero on it, e.g. 15055 from
// scale 2 to 1 gives 1506 and -15055 gives -1506.
int64_t RescaleExact(int64_t v, int from, int to) {
  while (from < to) {
    v *= 10;
    ++from;
  }
  while (from > to) {
    const int64_t rem = v % 10;
    v /= 10;
    if (rem >= 5) ++v;
    if (rem <= -5) --v;
    --from;
  }
  return v;
}

// Builds the display text from the storage kind. Null gives the empty string. Stamps and date
// storage pick date, time or date-time form by the declared type, and the default branch returns
// text and blob bytes as they are.
std::string Display(const Cell& c, TFieldType type, int storage, int scale) {
  if (c.null) return {};
  switch (storage) {
    case stInt: return scale > 0 ? rtl::ScaledToStr(c.i, scale) : std::to_string(c.i);
    case stBool: return c.i ? "True" : "False";
    case stDouble: return rtl::FloatToStr(c.d);
    case stDate: return type == ftDateTime ? rtl::DateTimeToStr(c.d) : rtl::DateToStr(c.d);
    case stTime: return rtl::TimeToStr(c.d);
    case stStamp:
      if (type == ftDate) return rtl::DateToStr(c.d);
      if (type == ftTime) return rtl::TimeToStr(c.d);
      return rtl::DateTimeToStr(c.d);
    default: return std::string(c.s);
  }
}

// Null reads as 0. Scaled integers are rounded half away from zero through a double (15050 at
// scale 2 gives 150.5, then 151), and text is parsed.
int64_t CellToInt(const Cell& c, int storage, int scale) {
  if (c.null) return 0;
  switch (storage) {
    case stInt: return scale > 0 ? std::llround(ScaledToDouble(c.i, scale)) : c.i;
    case stBool: return c.i;
    case stText:
    case stBlob: return rtl::StrToInt64(c.s);
    default: return std::llround(c.d);
  }
}

double CellToDouble(const Cell& c, int storage, int scale) {
  if (c.null) return 0;
  switch (storage) {
    case stInt: return scale > 0 ? ScaledToDouble(c.i, scale) : static_cast<double>(c.i);
    case stBool: return static_cast<double>(c.i);
    case stText:
    case stBlob: return rtl::StrToFloat(c.s);
    default: return c.d;
  }
}

// Text is tried as a date, then as a time, and only then parsed as a full date-time. Numeric
// storage is taken as the date-time number itself.
rtl::TDateTime CellToDateTime(const Cell& c, int storage, int scale) {
  if (c.null) return 0;
  if (storage == stText || storage == stBlob) {
    rtl::TDateTime v = 0;
    if (rtl::TryStrToDate(c.s, v) || rtl::TryStrToTime(c.s, v)) return v;
    return rtl::StrToDateTime(c.s);
  }
  return CellToDouble(c, storage, scale);
}

}  // namespace

// Gives a Portuguese noun phrase for messages to the user; ftUnknown and any unlisted type fall to
// the default.
const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return "um número inteiro";
    case ftString:
    case ftFixedChar: return "texto";
    case ftDate: return "uma data";
    case ftTime: return "uma hora";
    case ftDateTime: return "data e hora";
    case ftBCD:
    case ftFloat: return "um número";
    case ftMemo: return "texto longo";
    case ftBlob: return "dados binários";
    case ftBoolean: return "verdadeiro ou falso";
    default: return "um tipo desconhecido";
  }
}

// CurrentCell picks the edited or inserted row, or else the current fetched one, so every getter
// below follows the query's state.
bool TField::IsNull() const {
  return data_set_->CurrentCell(*this).null;
}
std::string TField::AsString() const {
  return Display(data_set_->CurrentCell(*this), type_, storage_, scale_);
}
// The 64-bit value is narrowed to int with no range check.
int TField::AsInteger() const {
  return static_cast<int>(AsLargeInt());
}
int64_t TField::AsLargeInt() const {
  return CellToInt(data_set_->CurrentCell(*this), storage_, scale_);
}
double TField::AsFloat() const {
  return CellToDouble(data_set_->CurrentCell(*this), storage_, scale_);
}
rtl::TDateTime TField::AsDateTime() const {
  return CellToDateTime(data_set_->CurrentCell(*this), storage_, scale_);
}
bool TField::AsBoolean() const {
  return AsLargeInt() != 0;
}

// Integer storage is rescaled exactly. Text is parsed at the asked scale, and the remaining kinds
// go through a double, e.g. 150.5 at scale 2 gives 15050.
int64_t TField::AsScaled(int scale) const {
  const Cell c = data_set_->CurrentCell(*this);
  if (c.null) return 0;
  if (storage_ == stInt) return RescaleExact(c.i, scale_, scale);
  if (storage_ == stText || storage_ == stBlob) return rtl::StrToScaled(c.s, scale);
  return std::llround(CellToDouble(c, storage_, scale_) * static_cast<double>(rtl::kPow10[scale]));
}

// rec_no is 1-based and the query's cursor is not moved.
bool TField::IsNullAt(int rec_no) const {
  return data_set_->RowCell(*this, rec_no).null;
}
std::string TField::AsStringAt(int rec_no) const {
  return Display(data_set_->RowCell(*this, rec_no), type_, storage_, scale_);
}
int TField::AsIntegerAt(int rec_no) const {
  return static_cast<int>(CellToInt(data_set_->RowCell(*this, rec_no), storage_, scale_));
}
double TField::AsFloatAt(int rec_no) const {
  return CellToDouble(data_set_->RowCell(*this, rec_no), storage_, scale_);
}
rtl::TDateTime TField::AsDateTimeAt(int rec_no) const {
  return CellToDateTime(data_set_->RowCell(*this, rec_no), storage_, scale_);
}

// Each storage kind converts the text into an EditValue, and StoreValue then applies it to the row
// being edited.
void TField::SetAsString(std::string_view text) {
  if (text.empty()) {
    Clear();
    return;
  }
  EditValue v;
  v.null = false;
  switch (storage_) {
    case stText:
    case stBlob: {
      // The limit is counted in UTF-8 characters and is checked only for text columns; blobs and a
      // max_chars_ of 0 take any length.
      if (max_chars_ > 0 && storage_ == stText) {
        const std::size_t n = rtl::Utf8Length(text);
        if (n > static_cast<std::size_t>(max_chars_))
          throw DataSetError("O campo " + field_name_ + " aceita no máximo " +
                             std::to_string(max_chars_) + " caracteres (foram informados " +
                             std::to_string(n) + ")");
      }
      v.s.assign(text);
      // Trailing blanks of fixed text are dropped, so the stored value matches what AsString
      // shows.
      if (type_ == ftFixedChar)
        while (!v.s.empty() && v.s.back() == ' ') v.s.pop_back();
      break;
    }
    case stInt: {
      const std::string t = rtl::Trim(text);
      // Text of blanks alone clears a numeric field, just as empty text does.
      if (t.empty()) {
        Clear();
        return;
      }
      // Decimals are parsed exactly at the field's own scale, so "150,5" at scale 2 is stored as
      // 15050.
      if (scale_ > 0 || type_ == ftBCD) {
        v.i = rtl::StrToScaled(t, scale_);
      } else {
        v.i = rtl::StrToInt64(t);
        // Only ftInteger and ftSmallint get a range check here; ftLargeint keeps what StrToInt64
        // returns.
        if ((type_ == ftInteger && (v.i < INT32_MIN || v.i > INT32_MAX)) ||
            (type_ == ftSmallint && (v.i < -32768 || v.i > 32767)))
          throw rtl::ConvertError("'" + t + "' está fora do limite do campo " + field_name_);
      }
      break;
    }
    case stBool: {
      const std::string t = rtl::UpperAscii(rtl::Trim(text));
      if (t == "TRUE" || t == "1" || t == "S" || t == "SIM" || t == "T")
        v.i = 1;
      else if (t == "FALSE" || t == "0" || t == "N" || t == "NAO" || t == "NÃO" || t == "F")
        v.i = 0;
      else
        throw rtl::ConvertError("'" + std::string(text) + "' não é um valor lógico válido");
      break;
    }
    case stDouble: v.d = rtl::StrToFloat(text); break;
    case stDate:
      // A date-time in date storage keeps only its date part.
      if (type_ == ftDateTime)
        v.d = rtl::DateOf(rtl::StrToDateTime(text));
      else
        v.d = rtl::StrToDate(text);
      break;
    case stTime: v.d = rtl::StrToTime(text); break;
    case stStamp:
      if (type_ == ftTime)
        v.d = rtl::StrToTime(text);
      else if (type_ == ftDate)
        v.d = rtl::StrToDate(text);
      else
        v.d = rtl::StrToDateTime(text);
      break;
  }
  data_set_->StoreValue(*this, std::move(v));
}

// At a positive scale the value is multiplied by 10^scale_, so 150 at scale 2 is stored as 15000.
// The check before it refuses any product that would not fit in int64.
void TField::SetAsLargeInt(int64_t value) {
  EditValue v;
  v.null = false;
  switch (storage_) {
    case stInt:
      if (scale_ > 0) {
        if (value > INT64_MAX / rtl::kPow10[scale_] || value < INT64_MIN / rtl::kPow10[scale_])
          throw rtl::ConvertError("Valor fora do limite do campo " + field_name_);
        v.i = value * rtl::kPow10[scale_];
      } else {
        v.i = value;
      }
      break;
    case stBool: v.i = value != 0; break;
    case stText:
    // Text goes through SetAsString, so the column's length limit still applies.
    case stBlob: SetAsString(std::to_string(value)); return;
    default: v.d = static_cast<double>(value); break;
  }
  data_set_->StoreValue(*this, std::move(v));
}

void TField::SetAsFloat(double value) {
  EditValue v;
  v.null = false;
  switch (storage_) {
    case stInt:
      // With scale 0 a fraction is refused; otherwise the value is rounded to the field's scale,
      // e.g. 1.5 at scale 2 gives 150.
      if (scale_ == 0 && value != std::floor(value))
        throw rtl::ConvertError("'" + rtl::FloatToStr(value) + "' não é um número inteiro válido");
      v.i = std::llround(value * static_cast<double>(rtl::kPow10[scale_]));
      break;
    case stBool: v.i = value != 0; break;
    case stText:
    case stBlob: SetAsString(rtl::FloatToStr(value)); return;
    case stDate: v.d = rtl::DateOf(value); break;
    case stTime: v.d = rtl::TimeOf(value); break;
    default: v.d = value; break;
  }
  data_set_->StoreValue(*this, std::move(v));
}

// Date and time storage keep only their part of the value. Numeric and boolean storage refuse a
// date-time with DataSetError.
void TField::SetAsDateTime(rtl::TDateTime value) {
  EditValue v;
  v.null = false;
  switch (storage_) {
    case stDate: v.d = rtl::DateOf(value); break;
    case stTime: v.d = rtl::TimeOf(value); break;
    case stStamp:
      v.d = type_ == ftDate ? rtl::DateOf(value) : type_ == ftTime ? rtl::TimeOf(value) : value;
      break;
    case stText:
    case stBlob:
      // For a text or blob column whose declared type is not text, the empty string is passed,
      // which clears the field.
      SetAsString(type_ == ftString || type_ == ftFixedChar || type_ == ftMemo
                      ? rtl::DateTimeToStr(value)
                      : std::string());
      return;
    default: throw DataSetError("O campo " + field_name_ + " não aceita data ou hora");
  }
  data_set_->StoreValue(*this, std::move(v));
}

void TField::SetAsBoolean(bool value) {
  SetAsLargeInt(value ? 1 : 0);
}

// Integer storage takes the value rescaled to the field's scale (15050 at scale 2 into scale 1
// gives 1505). Other storage kinds get the formatted text through SetAsString.
void TField::SetAsScaled(int64_t scaled, int scale) {
  if (storage_ == stInt) {
    EditValue v;
    v.null = false;
    v.i = RescaleExact(scaled, scale, scale_);
    data_set_->StoreValue(*this, std::move(v));
    return;
  }
  SetAsString(rtl::ScaledToStr(scaled, scale));
}

void TField::Clear() {
  // Stores a default EditValue, the same value every setter starts from before it sets null to
  // false.
  data_set_->StoreValue(*this, EditValue{});
}

// A null source clears this field. Integer to integer copies exactly at the source's scale,
// doubles go through SetAsFloat, and date kinds reach date kinds through SetAsDateTime. Everything
// else goes through the display text, so a boolean arrives as "True" or "False".
void TField::Assign(const TField& source) {
  if (source.IsNull()) {
    Clear();
    return;
  }
  if (source.storage_ == stInt && storage_ == stInt) {
    SetAsScaled(data_set_ == source.data_set_ ? source.AsScaled(source.scale_)
                                              : source.AsScaled(source.scale_),
                source.scale_);
    return;
  }
  switch (source.storage_) {
    case stDouble: SetAsFloat(source.AsFloat()); return;
    case stDate:
    case stTime:
    case stStamp:
      if (storage_ == stDate || storage_ == stTime || storage_ == stStamp) {
        SetAsDateTime(source.AsDateTime());
        return;
      }
      break;
    default: break;
  }
  SetAsString(source.AsString());
}

}  // namespace db
