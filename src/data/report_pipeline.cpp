/*
 * Adapts a session query to the report engine's pipeline. The cursor calls pass straight to the
 * query, and FieldValue turns the current row's column into a report::Value chosen by the field's
 * type.
 */
#include "data/report_pipeline.h"

#include "db/field.h"
#include "report/error.h"
#include "rtl/datetime.h"

namespace data {

DataSetPipeline::DataSetPipeline(db::TIBQuery& query, std::string user_name)
    : query_(query), user_name_(std::move(user_name)) {}

void DataSetPipeline::Open() {
  query_.Open();
}

void DataSetPipeline::Close() {
  query_.Close();
}

void DataSetPipeline::First() {
  query_.First();
}

void DataSetPipeline::Next() {
  query_.Next();
}

bool DataSetPipeline::Eof() const {
  // A closed query counts as finished, so the report's loop stops instead of reading a closed
  // cursor.
  return !query_.Active() || query_.Eof();
}

report::Value DataSetPipeline::FieldValue(std::string_view name) const {
  db::TField* field = query_.FindField(name);
  // An unknown column throws, and the message names both the query and the pipeline's user name.
  if (!field)
    throw report::Error("O campo " + std::string(name) + " não existe na consulta " + query_.Name +
                        " que alimenta o relatório (" + user_name_ + ").");
  // A null is returned as the empty Value before the type is looked at.
  if (field->IsNull()) return {};
  switch (field->DataType()) {
    case db::ftSmallint:
    case db::ftInteger:
    case db::ftLargeint: return std::int64_t{field->AsLargeInt()};
    case db::ftBCD:
    case db::ftFloat: {
      // The field's text uses the decimal comma; the report's decimal text a point.
      std::string text = field->AsString();
      // For example, "12,50" becomes "12.50".
      for (char& c : text)
        if (c == ',') c = '.';
      return report::DecimalText{std::move(text)};
    }
    case db::ftDate: {
      int y = 0, m = 0, d = 0;
      // Only the calendar part is kept, and any time of day in the value is dropped.
      rtl::DecodeDate(field->AsDateTime(), y, m, d);
      return report::Date{y, m, d};
    }
    case db::ftTime: {
      int h = 0, n = 0, s = 0, ms = 0;
      // Milliseconds are decoded but not passed on.
      rtl::DecodeTime(field->AsDateTime(), h, n, s, ms);
      return report::Time{h, n, s};
    }
    // Strings, fixed chars, memos and any other type go as the field's text.
    default: return field->AsString();
  }
}

}  // namespace data
