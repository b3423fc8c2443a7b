// A data pipeline over records held in memory: for tests, benchmarks and
// documents that have fixed texts (the not-found sheet). Field names are
// matched without regard to case, as database column names are. Asking for a
// field that no record declares is an error; a record that lacks a declared
// field gives null. One thread at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "report/data_pipeline.h"

namespace report {

class MemoryPipeline : public DataPipeline {
 public:
  using Record = std::map<std::string, Value>;

  MemoryPipeline(std::string user_name, std::vector<Record> records);

  std::string UserName() const override { return user_name_; }
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  Value FieldValue(std::string_view name) const override;

  bool IsOpen() const { return open_; }
  int OpenCount() const { return open_count_; }

 private:
  std::string user_name_;
  std::vector<Record> records_;  // keys upper-cased
  size_t pos_ = 0;
  bool open_ = true;
  int open_count_ = 0;
};

}  // namespace report
