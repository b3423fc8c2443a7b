#include "pages/common/bind.h"

#include <memory>
#include <stdexcept>

namespace pages {
namespace {

class DataSourceBinding final : public web::DataBinding {
 public:
  explicit DataSourceBinding(db::TDataSource& source) : source_(source) {}

  bool Active() const override { return query() && query()->Active(); }
  int RecordCount() const override { return Active() ? query()->RecordCount() : 0; }
  int RecNo() const override { return Active() ? query()->RecNo() : 0; }
  bool Browsing() const override { return Active() && query()->State() == db::dsBrowse; }

  std::string FieldText(const std::string& field) const override {
    if (!Active()) return {};
    return query()->FieldByName(field).AsString();
  }

  std::string FieldTextAt(int recno, const std::string& field) const override {
    if (!Active() || recno < 1 || recno > query()->RecordCount()) return {};
    return query()->FieldByName(field).AsStringAt(recno);
  }

  int FieldMaxLength(const std::string& field) const override {
    if (!Active()) return 0;
    return query()->FieldByName(field).MaxChars();
  }

  void SetFieldText(const std::string& field, const std::string& text) override {
    db::TIBQuery* q = query();
    if (!q) throw std::runtime_error("O campo " + field + " não está ligado a dados.");
    source_.Edit();
    q->FieldByName(field).SetAsString(text);
  }

 private:
  db::TIBQuery* query() const { return source_.DataSet(); }
  db::TDataSource& source_;
};

}  // namespace

web::DataBindingPtr Bind(db::TDataSource& source) {
  return std::make_shared<DataSourceBinding>(source);
}

}  // namespace pages
