// db/field.h: TField, one column (or calculated value) of a query, by name.
//
// A field reads the current row of its query: the row being edited or
// started while the query is in edit or insert state, otherwise the current
// fetched row. A closed or empty query reads as null (AsString() == "").
// Display texts use the Brazilian forms: dates dd/mm/yyyy, times hh:mm:ss,
// date-times "dd/mm/yyyy hh:mm:ss", decimals in the shortest form with a
// comma (150 -> "150", 150.50 -> "150,5"); fixed text comes without its
// padding blanks.
//
// Setters need the query in edit or insert state (TDataSource::Edit() puts a
// browsing query there) and convert what they get: SetAsString("") clears the
// field; a text longer than the column is refused with a message naming the
// field; a text that is not a number, date or time is refused with
// rtl::ConvertError. AsStringAt(rec_no) and friends read a fetched row by its
// number (1-based) without moving the cursor, for grids and lookup lists.
//
// Fields are owned by their query and live as long as it does. One thread at
// a time, like the query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace db {

class TIBQuery;

enum TFieldType {
  ftUnknown,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftString,     // text(N)
  ftFixedChar,  // fixed text(N)
  ftDate,
  ftTime,
  ftDateTime,
  ftBCD,  // exact decimal: decimal(18,2), decimal(18,5); Size() is the scale
  ftFloat,
  ftMemo,  // text blob
  ftBlob,  // binary blob
  ftBoolean,
};

enum TFieldKind { fkData, fkCalculated };

const char* FieldTypeName(TFieldType type);

class TField {
 public:
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // Column name (FieldByName looks this up), e.g. "NOME".
  const std::string& FieldName() const { return field_name_; }
  // Component name, e.g. "QPacienteNOME" (query name + column when not given).
  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return type_; }
  TFieldKind FieldKind() const { return kind_; }
  // Characters for text fields, the scale for ftBCD, 0 otherwise.
  int Size() const { return size_; }
  // The longest text SetAsString takes, in characters (0: no limit); known
  // once the dataset has been opened.
  int MaxChars() const { return max_chars_; }
  TIBQuery& DataSet() const { return *data_set_; }
  int Index() const { return index_; }

  // Current row.
  bool IsNull() const;
  std::string AsString() const;
  std::string DisplayText() const { return AsString(); }
  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // Exact value of a decimal, scaled by 10^scale (150,50 with scale 2 -> 15050).
  int64_t AsScaled(int scale) const;

  // Fetched row rec_no (1..RecordCount), cursor unchanged.
  bool IsNullAt(int rec_no) const;
  std::string AsStringAt(int rec_no) const;
  int AsIntegerAt(int rec_no) const;
  double AsFloatAt(int rec_no) const;
  rtl::TDateTime AsDateTimeAt(int rec_no) const;

  // Setters: the query must be in edit or insert state (calculated fields
  // only inside OnCalcFields).
  void SetAsString(std::string_view text);
  void SetAsInteger(int value) { SetAsLargeInt(value); }
  void SetAsLargeInt(int64_t value);
  void SetAsFloat(double value);
  void SetAsDateTime(rtl::TDateTime value);
  void SetAsBoolean(bool value);
  void SetAsScaled(int64_t scaled, int scale);
  void Clear();
  // Copies another field's value (exact for decimals).
  void Assign(const TField& source);

 private:
  friend class TIBQuery;
  TField(TIBQuery* data_set, std::string field_name, std::string name, TFieldType type, int size,
         TFieldKind kind)
      : data_set_(data_set),
        field_name_(std::move(field_name)),
        name_(std::move(name)),
        type_(type),
        size_(size),
        kind_(kind) {}

  TIBQuery* data_set_;
  std::string field_name_;
  std::string name_;
  TFieldType type_;
  int size_;
  TFieldKind kind_;
  int index_ = -1;  // slot in the query's rows
  // Binding to the result's column, set when the query opens.
  int column_ = -1;   // column of the statement's result; -1 for calculated fields
  int storage_ = 0;   // how the value is stored (see dataset.cpp)
  int scale_ = 0;     // decimal scale of the stored value
  int max_chars_ = 0;  // longest text accepted (0 = no limit)
};

}  // namespace db
