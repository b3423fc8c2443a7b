// The write set of a cached query.
#include "db/update_sql.h"

#include "db/statement.h"

namespace db {

// Each text's OnChange drops only its own kind's prepared statement, so after an edit StatementFor
// hands back an empty pointer and the next apply prepares the new text.
TIBUpdateSQL::TIBUpdateSQL(std::string name) : Name(std::move(name)) {
  ModifySQL.OnChange = [this] { statements_[ukModify].reset(); };
  InsertSQL.OnChange = [this] { statements_[ukInsert].reset(); };
  DeleteSQL.OnChange = [this] { statements_[ukDelete].reset(); };
}

TIBUpdateSQL::~TIBUpdateSQL() = default;

TStrings& TIBUpdateSQL::SQLFor(Kind kind) {
  switch (kind) {
    case ukModify: return ModifySQL;
    case ukInsert: return InsertSQL;
    case ukDelete: return DeleteSQL;
  }
  // Reached only with a value outside the three kinds, which falls back to the modify text.
  return ModifySQL;
}

}  // namespace db
