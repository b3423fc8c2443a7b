/*
 * Adapts a db::TDataSource to web::DataBinding for data-bound controls. DataSourceBinding reads
 * through the source's current dataset on each call, giving empty text or zero while no dataset is
 * active. MoneyBinding adds money formatting on reads and parsing on writes. Bind and BindMoney
 * return shared pointers to new adapters that refer to the caller's source.
 */
#include "pages/common/bind.h"

#include <memory>
#include <stdexcept>

#include "rtl/strings.h"

namespace pages {
namespace {

class DataSourceBinding : public web::DataBinding {
 public:
  explicit DataSourceBinding(db::TDataSource& source) : source_(source) {}

  // The dataset is looked up on every call, so a change of the source's DataSet is followed. A
  // null dataset counts as inactive.
  bool Active() const override { return query() && query()->Active(); }
  int RecordCount() const override { return Active() ? query()->RecordCount() : 0; }
  int RecNo() const override { return Active() ? query()->RecNo() : 0; }
  bool Browsing() const override { return Active() && query()->State() == db::dsBrowse; }

  std::string FieldText(const std::string& field) const override {
    if (!Active()) return {};
    return query()->FieldByName(field).AsString();
  }

  std::string FieldTextAt(int recno, const std::string& field) const override {
    // recno is 1-based; 0 or RecordCount + 1 give empty text instead of reaching AsStringAt.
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
    // Unlike the readers, writing with no dataset throws. Otherwise the source is put into editing
    // before the field is set.
    source_.Edit();
    q->FieldByName(field).SetAsString(text);
  }

 protected:
  db::TIBQuery* query() const { return source_.DataSet(); }

 private:
  // A reference: the adapter does not own the source, and the source must outlive it.
  db::TDataSource& source_;
};

// Money: shown as "1.250,00", typed as people write it (rtl::StrToMoney).
class MoneyBinding final : public DataSourceBinding {
 public:
  using DataSourceBinding::DataSourceBinding;

  std::string FieldText(const std::string& field) const override {
    if (!Active()) return {};
    const db::TField& f = query()->FieldByName(field);
    // A null value shows as empty text rather than as zero; other values are formatted with two
    // decimals.
    return f.IsNull() ? std::string() : rtl::MoneyText(f.AsScaled(kCents), kCents);
  }

  std::string FieldTextAt(int recno, const std::string& field) const override {
    const std::string text = DataSourceBinding::FieldTextAt(recno, field);
    // Empty text (null or out of range) stays empty; otherwise the row's text is parsed at the
    // five-decimal scale before money formatting.
    return text.empty() ? text : rtl::MoneyText(rtl::StrToScaled(text, kScale), kScale);
  }

  void SetFieldText(const std::string& field, const std::string& text) override {
    const std::string typed = rtl::Trim(text);
    // Blank input is written as empty text. Anything else is parsed as money, so "R$ 150,00"
    // reaches the field as a plain number rather than as typed.
    DataSourceBinding::SetFieldText(
        field, typed.empty() ? typed : rtl::ScaledToStr(rtl::StrToMoney(typed, kScale), kScale));
  }

 private:
  static constexpr int kCents = 2;
  // Parsing at the widest column's scale keeps every digit such a column can store.
  static constexpr int kScale = 5;  // the widest money column, decimal(18,5)
};

}  // namespace

web::DataBindingPtr Bind(db::TDataSource& source) {
  return std::make_shared<DataSourceBinding>(source);
}

web::DataBindingPtr BindMoney(db::TDataSource& source) {
  return std::make_shared<MoneyBinding>(source);
}

}  // namespace pages
