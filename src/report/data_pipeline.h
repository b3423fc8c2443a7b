// The data pipeline: how a report reads its records.
//
// A report walks its pipeline from the first record to the end and asks each
// data element's field by name. The pipeline is abstract so the engine knows
// nothing of databases: the application adapts its dataset to it, tests use
// MemoryPipeline. UserName() is the name layout files bind data elements to.
// When CloseDataSource is on, the report closes the pipeline after printing
// (also after a failure). A pipeline belongs to one report at a time and is
// used on the thread that prints.
#pragma once

#include <string>
#include <string_view>

#include "report/value.h"

namespace report {

class DataPipeline {
 public:
  DataPipeline() = default;
  DataPipeline(const DataPipeline&) = delete;
  DataPipeline& operator=(const DataPipeline&) = delete;
  virtual ~DataPipeline() = default;

  // The name layout files use for this pipeline (e.g. "PipeReport").
  virtual std::string UserName() const = 0;

  // Makes the records available (opens the data source when it is closed).
  virtual void Open() {}
  // Releases the data source.
  virtual void Close() {}

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;

  // The current record's value of the named field. A field the data source
  // does not have is an error (throw report::Error naming it).
  virtual Value FieldValue(std::string_view name) const = 0;

  bool CloseDataSource = false;
};

}  // namespace report
