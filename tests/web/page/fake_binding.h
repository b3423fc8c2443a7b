// An in-memory DataBinding for the page framework's tests: rows of named
// text fields, a current row, browse/edit state, and a log of writes.
// One test thread uses it at a time.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "web/page/data_binding.h"

namespace webpagetest {

class FakeDataset : public web::DataBinding {
 public:
  using Row = std::map<std::string, std::string>;

  explicit FakeDataset(std::vector<Row> rows = {}, bool active = true)
      : rows_(std::move(rows)), active_(active), recno_(rows_.empty() ? 0 : 1) {}

  bool Active() const override { return active_; }
  int RecordCount() const override { return active_ ? static_cast<int>(rows_.size()) : 0; }
  int RecNo() const override { return active_ ? recno_ : 0; }
  bool Browsing() const override { return active_ && !editing_; }
  std::string FieldText(const std::string& field) const override {
    if (!active_ || recno_ < 1) return "";
    return FieldTextAt(recno_, field);
  }
  std::string FieldTextAt(int recno, const std::string& field) const override {
    if (recno < 1 || recno > static_cast<int>(rows_.size())) return "";
    auto it = rows_[recno - 1].find(field);
    return it == rows_[recno - 1].end() ? "" : it->second;
  }
  void SetFieldText(const std::string& field, const std::string& text) override {
    if (!active_) throw std::runtime_error("O conjunto de dados está fechado.");
    if (reject_ == field)
      throw std::runtime_error("'" + text + "' não é um valor válido para " + field);
    if (recno_ < 1) {
      rows_.push_back({});
      recno_ = static_cast<int>(rows_.size());
    }
    editing_ = true;  // the data source puts a browsing dataset into edit state
    rows_[recno_ - 1][field] = text;
    writes.emplace_back(field, text);
  }

  // Test controls.
  void SetActive(bool active) { active_ = active; }
  void SetRecNo(int recno) { recno_ = recno; }
  void SetEditing(bool editing) { editing_ = editing; }
  void Set(const std::string& field, const std::string& text) {
    rows_.at(recno_ - 1)[field] = text;
  }
  void Reject(const std::string& field) { reject_ = field; }
  int FieldMaxLength(const std::string& field) const override {
    auto it = max_lengths.find(field);
    return it == max_lengths.end() ? 0 : it->second;
  }
  std::map<std::string, int> max_lengths;  // column lengths, by field
  std::vector<Row>& rows() { return rows_; }

  std::vector<std::pair<std::string, std::string>> writes;

 private:
  std::vector<Row> rows_;
  bool active_;
  int recno_;
  bool editing_ = false;
  std::string reject_;
};

}  // namespace webpagetest
