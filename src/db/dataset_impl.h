// db/dataset_impl.h: the inside of TIBQuery (private to the database layer).
//
// Rows are kept compactly in an arena: a null bitmap, one 8-byte slot per
// field (numbers, dates as TDateTime, or length+offset of a text), then the
// texts. The row being edited or started is a vector of EditValue. Owned by
// its query; one thread at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset.h"
#include "db/statement.h"

namespace db {

// How a field's value is stored.
enum Storage : int {
  stInt = 0,  // int64, scaled by 10^scale for decimals
  stDouble,   // double
  stDate,     // TDateTime, whole days
  stTime,     // TDateTime, fraction only
  stStamp,    // TDateTime
  stText,     // UTF-8 text (fixed text without its padding)
  stBlob,     // blob contents
  stBool,     // 0/1 in the int slot
};

struct EditValue {
  bool null = true;
  int64_t i = 0;
  double d = 0;
  std::string s;
};

// A read-only view of one value.
struct Cell {
  bool null = true;
  int64_t i = 0;
  double d = 0;
  std::string_view s;
};

struct RowArena {
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  uint8_t* cur = nullptr;
  std::size_t left = 0;
  uint8_t* Alloc(std::size_t n) {
    n = (n + 7) & ~std::size_t(7);
    if (n > left) {
      const std::size_t size = n > 65536 ? n : 65536;
      blocks.emplace_back(new uint8_t[size]);
      cur = blocks.back().get();
      left = size;
    }
    uint8_t* p = cur;
    cur += n;
    left -= n;
    return p;
  }
  void Clear() {
    blocks.clear();
    cur = nullptr;
    left = 0;
  }
};

struct Change {
  enum Kind { kInsert, kModify, kDelete } kind;
  std::vector<EditValue> values;  // new values (insert, modify)
  std::vector<EditValue> old;     // values when read (modify, delete)
};

struct TIBQuery::Impl {
  std::unique_ptr<Statement> stmt;
  TParams params;
  std::string param_source;  // SQL text the params were parsed from

  RowArena arena;
  std::vector<uint8_t*> rows;
  int cur = -1;
  bool eof = true;
  bool bof = true;

  std::vector<EditValue> edit;
  int insert_pos = 0;
  std::vector<Change> pending;
  bool applying = false;

  std::unique_ptr<Statement> gen_stmt;

  // Context of OnCalcFields: the row whose calculated fields are computed.
  uint8_t* calc_row = nullptr;
  std::vector<EditValue>* calc_edit = nullptr;
  TDataSetState saved_state = dsInactive;

  // How each field is read from the output message (built by BindFields).
  struct Plan {
    int storage;
    unsigned type;  // SQL_* of the column, 0 for calculated fields
    unsigned offset;
    unsigned null_offset;
    unsigned length;
    bool trim;  // fixed text: drop the padding blanks
  };
  std::vector<Plan> plan;
  struct Piece {
    const char* p;
    uint32_t len;
    bool null;
  };
  std::vector<Piece> pieces;
  std::vector<std::string> blobs;

  unsigned null_bytes = 0;
  std::string bound_layout;  // column names/types the fields were bound to

  static bool RowNull(const uint8_t* row, int slot) { return (row[slot >> 3] >> (slot & 7)) & 1; }
  const uint8_t* Slot(const uint8_t* row, int slot) const { return row + null_bytes + 8 * slot; }
};

// Reads a field's value from a row or an edit buffer.
Cell CellFromRow(const TIBQuery::Impl& impl, const uint8_t* row, const TField& f, int storage);
Cell CellFromEdit(const EditValue& v);

}  // namespace db
