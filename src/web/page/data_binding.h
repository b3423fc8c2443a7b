// web/page/data_binding.h: how data-bound controls see a dataset.
//
// The page framework knows no database. A data-bound control (TIWDBEdit,
// TIWDBGrid, ...) holds a std::shared_ptr<DataBinding> as its DataSource and
// a field name as its DataField; an adapter outside the web layer implements
// this interface over a real data source. Controls read the current row when
// they render or answer an asynchronous event, and write posted text with
// SetFieldText when it differs from the field's current text.
//
// Called only on the worker thread that holds the session's lock, while a
// request of the session is processed. Implementations need no locking.
#pragma once

#include <memory>
#include <string>

namespace web {

struct DataBinding {  // one dataset seen through its data source
  virtual ~DataBinding() = default;
  virtual bool Active() const = 0;      // dataset open
  virtual int RecordCount() const = 0;  // rows fetched, 0 when closed
  virtual int RecNo() const = 0;        // current row, 1-based; 0 when none
  virtual bool Browsing() const = 0;    // open, not editing/inserting
  // Display text of a field of the current row ("" for null or when closed).
  virtual std::string FieldText(const std::string& field) const = 0;
  // Display text of a field of any fetched row, without moving the cursor.
  virtual std::string FieldTextAt(int recno, const std::string& field) const = 0;
  // Puts a browsing dataset into edit state first (through its data source),
  // then converts and stores the text; throws with a message for the user
  // when the text does not fit the field.
  virtual void SetFieldText(const std::string& field, const std::string& text) = 0;
  // The longest text the field's column takes, in characters; 0 when it
  // sets no limit (numbers, dates, blobs) or is unknown.
  virtual int FieldMaxLength(const std::string& /*field*/) const { return 0; }
};

using DataBindingPtr = std::shared_ptr<DataBinding>;

}  // namespace web
