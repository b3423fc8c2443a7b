/*
 * Serves a fixed list of records as a data pipeline with a cursor. The constructor upper-cases
 * every key once, so FieldValue only has to upper-case the name it is asked for. Open, First and
 * Next move the cursor that Eof and FieldValue read.
 */
#include "report/memory_pipeline.h"

#include "report/error.h"
#include "rtl/strings.h"

namespace report {
MemoryPipeline::MemoryPipeline(std::string user_name, std::vector<Record> records)
    : user_name_(std::move(user_name)) {
  records_.reserve(records.size());
  for (auto& r : records) {
    Record upper;
    // If two keys differ only in case, emplace keeps the one the map visits first and drops the
    // other's value.
    for (auto& [k, v] : r) upper.emplace(rtl::UpperAscii(k), std::move(v));
    records_.push_back(std::move(upper));
  }
}

void MemoryPipeline::Open() {
  // Opening a pipeline that is already open keeps its position, but every call is counted.
  if (!open_) {
    open_ = true;
    pos_ = 0;
  }
  ++open_count_;
}

void MemoryPipeline::Close() {
  open_ = false;
}

void MemoryPipeline::First() {
  pos_ = 0;
}

void MemoryPipeline::Next() {
  if (pos_ < records_.size()) ++pos_;
}

bool MemoryPipeline::Eof() const {
  return !open_ || pos_ >= records_.size();
}

Value MemoryPipeline::FieldValue(std::string_view name) const {
  if (!open_) throw Error("Os dados do relatório (" + user_name_ + ") estão fechados.");
  const std::string key = rtl::UpperAscii(name);
  bool declared = false;
  for (const auto& r : records_) {
    if (r.count(key)) {
      declared = true;
      break;
    }
  }
  if (!declared)
    throw Error("O campo " + key + " não existe nos dados do relatório (" + user_name_ + ").");
  if (pos_ >= records_.size()) return {};
  auto it = records_[pos_].find(key);
  return it == records_[pos_].end() ? Value{} : it->second;
}

}  // namespace report
