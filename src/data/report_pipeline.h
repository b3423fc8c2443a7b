// The report's data pipeline over a database query (db::TIBQuery).
//
// DataSetPipeline lets the report engine walk a query of the session data
// module: First/Next/Eof move the query's cursor, FieldValue reads the
// current row's column by name and hands it over as a report::Value (null,
// integer, decimal text, string, date or time of day). Open opens the query
// when it is closed (its statement stays as set); Close closes it, which the
// report does after printing when CloseDataSource is on.
// It borrows the query: the query must outlive it. One thread at a time,
// like the query (the session's request, or the printing program's main).
#pragma once

#include <string>

#include "db/dataset.h"
#include "report/data_pipeline.h"

namespace data {

class DataSetPipeline : public report::DataPipeline {
 public:
  DataSetPipeline(db::TIBQuery& query, std::string user_name);

  std::string UserName() const override { return user_name_; }
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  report::Value FieldValue(std::string_view name) const override;

 private:
  db::TIBQuery& query_;
  std::string user_name_;
};

}  // namespace data
