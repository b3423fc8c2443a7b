// db/update_sql.h: TIBUpdateSQL, the write set of a cached query.
//
// Four statements with named parameters: :COL takes the value of field COL of
// the row being applied, :OLD_COL the value COL had when the row was read (for
// the key in WHERE). A query applies its pending changes through its
// UpdateObject: new rows through InsertSQL, changed rows through ModifySQL,
// deleted rows through DeleteSQL, inside the query's transaction. RefreshSQL
// is kept with the set; nothing runs it automatically.
// Prepared statements are kept here until the texts change. One thread at a
// time, like the query that uses it.
#pragma once

#include <memory>
#include <string>

#include "db/strings_list.h"

namespace db {

class Statement;

class TIBUpdateSQL {
 public:
  explicit TIBUpdateSQL(std::string name = "UpdateSQL");
  ~TIBUpdateSQL();
  TIBUpdateSQL(const TIBUpdateSQL&) = delete;
  TIBUpdateSQL& operator=(const TIBUpdateSQL&) = delete;

  std::string Name;
  TStrings RefreshSQL;
  TStrings ModifySQL;
  TStrings InsertSQL;
  TStrings DeleteSQL;

  enum Kind { ukModify = 0, ukInsert = 1, ukDelete = 2 };
  TStrings& SQLFor(Kind kind);
  // The prepared statement for a kind (created on first use; reset when its
  // text changes). For the query that applies through this set.
  std::unique_ptr<Statement>& StatementFor(Kind kind) { return statements_[kind]; }

 private:
  std::unique_ptr<Statement> statements_[3];
};

}  // namespace db
