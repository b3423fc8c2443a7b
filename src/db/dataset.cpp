// TIBQuery: open/fetch, navigation, editing, cached updates, master links.
#include "db/dataset.h"

#include <algorithm>
#include <cstring>

#include "db/database.h"
#include "db/datasource.h"
#include "db/dataset_impl.h"
#include "db/transaction.h"
#include "db/update_sql.h"
#include "rtl/strings.h"

namespace db {

using namespace Firebird;

namespace {

// Maps a column's Firebird SQL type to the storage kind used in the in-memory row, and returns
// false for any other type. Firebird keeps a decimal scale as a negative number, so scale is
// negated: a NUMERIC(15,2) column has c.scale -2 and yields stInt with scale 2. SQL_NULL columns
// are given stInt storage, and EncodeFetched always marks them null.
bool StorageOfColumn(const Column& c, int& storage, int& scale) {
  scale = 0;
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      storage = stInt;
      scale = -c.scale;
      return true;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: storage = stDouble; return true;
    case SQL_TYPE_DATE: storage = stDate; return true;
    case SQL_TYPE_TIME: storage = stTime; return true;
    case SQL_TIMESTAMP: storage = stStamp; return true;
    case SQL_TEXT:
    case SQL_VARYING: storage = stText; return true;
    case SQL_BLOB: storage = stBlob; return true;
    case SQL_BOOLEAN: storage = stBool; return true;
    case SQL_NULL: storage = stInt; return true;
    default: return false;
  }
}

// Chooses the field type for fields created automatically from the statement's columns. An integer
// column with a negative scale becomes ftBCD. A blob of sub_type 1 becomes ftMemo and any other
// blob becomes ftBlob. SQL_NULL, like any type not listed, falls through to ftInteger.
TFieldType TypeOfColumn(const Column& c) {
  switch (c.type) {
    case SQL_SHORT: return c.scale < 0 ? ftBCD : ftSmallint;
    case SQL_LONG: return c.scale < 0 ? ftBCD : ftInteger;
    case SQL_INT64: return c.scale < 0 ? ftBCD : ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ftFloat;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_TEXT: return ftFixedChar;
    case SQL_VARYING: return ftString;
    case SQL_BLOB: return c.sub_type == 1 ? ftMemo : ftBlob;
    case SQL_BOOLEAN: return ftBoolean;
    default: return ftInteger;
  }
}

// Checks a persistent field's declared type against the storage of the column it binds to. The
// integer types accept only unscaled integers, so a NUMERIC(9,2) column has to be declared ftBCD
// or ftFloat. Date, time and timestamp columns may also feed the stamp-based types listed.
bool Compatible(TFieldType t, int storage, int scale) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return storage == stInt && scale == 0;
    case ftBCD:
    case ftFloat: return storage == stInt || storage == stDouble;
    case ftString:
    case ftFixedChar: return storage == stText;
    case ftMemo:
    case ftBlob: return storage == stBlob || storage == stText;
    case ftDate: return storage == stDate || storage == stStamp;
    case ftTime: return storage == stTime || storage == stStamp;
    case ftDateTime: return storage == stStamp || storage == stDate;
    case ftBoolean: return storage == stBool;
    default: return false;
  }
}

// Gives the storage of a calculated field, which has no column to take it from. Only numbers,
// dates, times and booleans are accepted, and -1 rejects text and blobs. ftBCD takes its scale
// from size, but AddCalcField passes 0, so calculated BCD fields there end up with scale 0.
int StorageOfCalc(TFieldType t, int size, int& scale) {
  scale = 0;
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return stInt;
    case ftBCD: scale = size; return stInt;
    case ftFloat: return stDouble;
    case ftDate: return stDate;
    case ftTime: return stTime;
    case ftDateTime: return stStamp;
    case ftBoolean: return stBool;
    default: return -1;
  }
}

// The generator name is pasted directly into the SELECT text in BeginNewRow. This check therefore
// accepts only a non-empty run of ASCII letters, digits, '_' and '$'.
bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(rtl::IsAsciiAlnum(c) || c == '_' || c == '$')) return false;
  return true;
}

// Builds a statement parameter named after the field from an edit value. A null value returns the
// parameter untouched, with no setter called. A scaled integer is passed together with its scale;
// for example, i = 1234 with scale 2 goes to SetAsScaled(1234, 2).
TParam ParamFromValue(const TField& f, const EditValue& v, int storage, int scale) {
  TParam p(f.FieldName());
  if (v.null) return p;
  switch (storage) {
    case stInt:
      if (scale == 0)
        p.SetAsInteger(v.i);
      else
        p.SetAsScaled(v.i, scale);
      break;
    case stBool: p.SetAsInteger(v.i); break;
    case stDouble: p.SetAsFloat(v.d); break;
    case stDate: p.SetAsDate(v.d); break;
    case stTime: p.SetAsTime(v.d); break;
    case stStamp: p.SetAsDateTime(v.d); break;
    default: p.SetAsString(v.s); break;
  }
  return p;
}

}  // namespace

// --- cells ------------------------------------------------------------------

Cell CellFromRow(const TIBQuery::Impl& impl, const uint8_t* row, const TField& f, int storage) {
  // Reads one field of an encoded row. The row holds the null bitmap, then one 8-byte slot per
  // field, then the text bytes. A text or blob slot holds a 4-byte length and a 4-byte offset from
  // the start of the row. The returned string_view points into the row itself, so it is valid only
  // until the arena is cleared by Open or Close.
  Cell c;
  const int slot = f.Index();
  // A set null bit returns the Cell as default-constructed, and the code relies on that default
  // being null.
  if (TIBQuery::Impl::RowNull(row, slot)) return c;
  c.null = false;
  const uint8_t* p = impl.Slot(row, slot);
  switch (storage) {
    case stText:
    case stBlob: {
      uint32_t len = 0, off = 0;
      std::memcpy(&len, p, 4);
      std::memcpy(&off, p + 4, 4);
      c.s = std::string_view(reinterpret_cast<const char*>(row + off), len);
      break;
    }
    case stInt:
    case stBool: std::memcpy(&c.i, p, 8); break;
    default: std::memcpy(&c.d, p, 8); break;
  }
  return c;
}

// The Cell's string views v.s, so it must not outlive that EditValue or any change made to its
// string.
Cell CellFromEdit(const EditValue& v) {
  Cell c;
  c.null = v.null;
  c.i = v.i;
  c.d = v.d;
  c.s = v.s;
  return c;
}

// --- construction -------------------------------------------------------------

TIBQuery::TIBQuery(std::string name) : Name(std::move(name)), impl_(std::make_unique<Impl>()) {
  // Editing the SQL text closes the dataset and puts back the "\x01" sentinel. Params() compares
  // against that sentinel to decide whether it must parse the parameter names again.
  SQL.OnChange = [this] {
    Close();
    impl_->param_source = "\x01";  // re-parse parameter names on next use
  };
  impl_->param_source = "\x01";
}

// The state is set to inactive before the notifications go out, so any callback sees a closed
// dataset. The sources are walked over a copy because DataSetGone may remove itself through
// RemoveDataSource while the loop is running.
TIBQuery::~TIBQuery() {
  state_ = dsInactive;
  impl_->stmt.reset();
  impl_->gen_stmt.reset();
  if (master_) master_->RemoveDetail(this);
  for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->DataSetGone();
  for (TIBTransaction* t : registered_) t->RemoveDataSet(this);
  if (database_) database_->RemoveDataSet(this);
}

// Prepared statements belong to the old attachment, so both are dropped before the query moves its
// registration to the new database.
void TIBQuery::SetDatabase(TIBDatabase* database) {
  if (database_ == database) return;
  Close();
  impl_->stmt.reset();
  impl_->gen_stmt.reset();
  if (database_) database_->RemoveDataSet(this);
  database_ = database;
  if (database_) database_->AddDataSet(this);
}

// Only the new transaction is registered. Any transaction registered earlier stays in registered_
// and is only unregistered by the destructor.
void TIBQuery::SetTransaction(TIBTransaction* transaction) {
  if (transaction_ == transaction) return;
  Close();
  transaction_ = transaction;
  if (transaction_) RegisterTransaction(transaction_);
}

// A query with no transaction of its own uses the database's default one, and gets null when it
// has neither.
TIBTransaction* TIBQuery::Transaction() const {
  if (transaction_) return transaction_;
  return database_ ? database_->DefaultTransaction() : nullptr;
}

// Registers with a transaction at most once, so that repeated Prepare calls do not add duplicate
// entries.
void TIBQuery::RegisterTransaction(TIBTransaction* t) {
  if (std::find(registered_.begin(), registered_.end(), t) != registered_.end()) return;
  registered_.push_back(t);
  t->AddDataSet(this);
}

// Moves the detail registration from the old master source to the new one.
void TIBQuery::SetMasterSource(TDataSource* master) {
  if (master_ == master) return;
  if (master_) master_->RemoveDetail(this);
  master_ = master;
  if (master_) master_->AddDetail(this);
}

// Duplicate registrations are ignored, so a single RemoveDataSource call is enough to undo them.
void TIBQuery::AddDataSource(TDataSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void TIBQuery::RemoveDataSource(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

// --- fields ------------------------------------------------------------------

TField& TIBQuery::AddField(std::string field_name, TFieldType type, int size, std::string name) {
  // The first AddField or AddCalcField drops the automatically created fields and switches the
  // query to persistent fields for good. Field names are uppercased. The display name defaults to
  // the query name plus the field name, so query "QCli" with field "nome" gives "QCliNOME".
  if (!persistent_) fields_.clear();
  persistent_ = true;
  field_name = rtl::UpperAscii(field_name);
  if (name.empty()) name = Name + field_name;
  if ((type == ftString || type == ftFixedChar) && size <= 0)
    throw DataSetError(name + ": o tamanho de um campo de texto deve ser informado");
  fields_.push_back(
      std::unique_ptr<TField>(new TField(this, field_name, name, type, size, fkData)));
  TField& f = *fields_.back();
  f.index_ = static_cast<int>(fields_.size() - 1);
  // Clearing the stored layout makes the next BindFields match the columns again, including this
  // new field.
  impl_->bound_layout.clear();
  return f;
}

// Works like AddField, but the storage is fixed here from the type, because BindFields skips
// calculated fields.
TField& TIBQuery::AddCalcField(std::string field_name, TFieldType type, std::string name) {
  if (!persistent_) fields_.clear();
  persistent_ = true;
  field_name = rtl::UpperAscii(field_name);
  if (name.empty()) name = Name + field_name;
  int scale = 0;
  const int storage = StorageOfCalc(type, 0, scale);
  if (storage < 0) throw DataSetError(name + ": campos calculados são numéricos ou datas");
  fields_.push_back(
      std::unique_ptr<TField>(new TField(this, field_name, name, type, 0, fkCalculated)));
  TField& f = *fields_.back();
  f.index_ = static_cast<int>(fields_.size() - 1);
  f.storage_ = storage;
  f.scale_ = scale;
  impl_->bound_layout.clear();
  return f;
}

// The match ignores case by uppercasing only the argument. This relies on the stored names already
// being uppercase: those from AddField are uppercased, and those from BindFields are column names
// as given.
TField* TIBQuery::FindField(std::string_view field_name) {
  for (auto& f : fields_)
    if (f->field_name_.size() == field_name.size() &&
        std::equal(field_name.begin(), field_name.end(), f->field_name_.begin(),
                   [](char a, char b) { return rtl::UpperAscii(a) == b; }))
      return f.get();
  return nullptr;
}

TField& TIBQuery::FieldByName(std::string_view field_name) {
  if (TField* f = FindField(field_name)) return *f;
  throw DataSetError(Name + ": campo '" + std::string(field_name) + "' não encontrado");
}

// --- parameters --------------------------------------------------------------

TParams& TIBQuery::Params() {
  // The parameter list is rebuilt only after the sentinel was set by construction or an SQL
  // change. With ParamCheck off, no names are parsed and the list is rebuilt empty.
  if (impl_->param_source == "\x01") {
    std::string text = SQL.Text();
    std::string converted;
    std::vector<std::string> names;
    if (ParamCheck) ParseParams(text, converted, names);
    impl_->params.Rebuild(names);
    impl_->param_source = std::move(text);
  }
  return impl_->params;
}

TParam& TIBQuery::ParamByName(std::string_view name) {
  return Params().ParamByName(name, Name);
}

// --- prepare, open, close ------------------------------------------------------

void TIBQuery::Prepare() {
  // The transaction is registered even when the statement is reused, so that the query hears when
  // that transaction ends.
  if (!database_ || !database_->Connected())
    throw DataSetError(Name + ": o banco de dados não está conectado");
  TIBTransaction* tr = Transaction();
  if (!tr) throw DataSetError(Name + ": sem transação");
  RegisterTransaction(tr);
  const std::string text = SQL.Text();
  if (rtl::Trim(text).empty()) throw DataSetError(Name + ": o comando SQL está vazio");
  // A prepared statement is reused only when both its text and its attachment are unchanged. After
  // Reconnect the handle differs, so the statement is prepared again.
  if (impl_->stmt && impl_->stmt->Text() == text &&
      impl_->stmt->Attachment() == database_->Handle())
    return;
  // The old statement is dropped before the new one is prepared. If preparing throws, the query is
  // left unprepared rather than holding a stale statement.
  impl_->stmt.reset();
  auto stmt = std::make_unique<Statement>();
  stmt->Prepare(*database_, *tr, text, ParamCheck, Name);
  impl_->stmt = std::move(stmt);
}

void TIBQuery::Unprepare() {
  Close();
  impl_->stmt.reset();
}

bool TIBQuery::Prepared() const {
  return impl_->stmt != nullptr;
}

// Binds fields to the statement's columns and builds the per-field read plan. The layout string
// records each column's name, type, scale, length and sub_type. When the layout has not changed
// and fields exist, everything is skipped, which makes reopening cheap.
void TIBQuery::BindFields() {
  const std::vector<Column>& cols = impl_->stmt->Columns();
  std::string layout;
  for (const Column& c : cols) {
    layout += c.name;
    layout += '/';
    layout += std::to_string(c.type) + ',' + std::to_string(c.scale) + ',' +
              std::to_string(c.length) + ',' + std::to_string(c.sub_type) + ';';
  }
  if (layout == impl_->bound_layout && (!fields_.empty() || cols.empty())) return;

  // Persistent fields are matched to columns by exact uppercase name. A missing column or an
  // incompatible type throws. A text field's declared size lowers max_chars_ when it is smaller
  // than the column's limit, or when the column reports no limit.
  if (persistent_) {
    for (auto& fp : fields_) {
      TField& f = *fp;
      if (f.kind_ == fkCalculated) continue;
      int found = -1;
      for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == f.field_name_) {
          found = static_cast<int>(i);
          break;
        }
      if (found < 0)
        throw DataSetError(Name + ": campo '" + f.field_name_ + "' não encontrado (" + f.name_ +
                           ")");
      int storage = 0, scale = 0;
      if (!StorageOfColumn(cols[found], storage, scale) || !Compatible(f.type_, storage, scale))
        throw DataSetError(Name + ": o campo '" + f.field_name_ + "' (" + f.name_ + ") espera " +
                           FieldTypeName(f.type_) + ", mas a coluna do banco é de outro tipo");
      f.column_ = found;
      f.storage_ = storage;
      f.scale_ = scale;
      const unsigned col_chars = cols[found].max_chars;
      f.max_chars_ = static_cast<int>(col_chars);
      if (f.size_ > 0 && (f.type_ == ftString || f.type_ == ftFixedChar) &&
          (col_chars == 0 || static_cast<unsigned>(f.size_) < col_chars))
        f.max_chars_ = f.size_;
    }
  } else {
    // Fields of the statement's columns; a repeated name gets _1, _2, ...
    std::vector<std::unique_ptr<TField>> next;
    // For automatic fields, a name that repeats an earlier one gets a numeric suffix: three
    // columns named ID become ID, ID_1 and ID_2. A text field's size is the column's character
    // limit, and an ftBCD field's size is its scale.
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const Column& c = cols[i];
      int storage = 0, scale = 0;
      if (!StorageOfColumn(c, storage, scale))
        throw DataSetError(Name + ": a coluna " + c.name + " tem um tipo que esta camada não lê");
      std::string name = c.name;
      for (int n = 1;
           std::any_of(next.begin(), next.end(), [&](auto& f) { return f->field_name_ == name; });
           ++n)
        name = c.name + "_" + std::to_string(n);
      const TFieldType type = TypeOfColumn(c);
      const int size = (type == ftString || type == ftFixedChar) ? static_cast<int>(c.max_chars)
                       : type == ftBCD                           ? scale
                                                                 : 0;
      next.push_back(
          std::unique_ptr<TField>(new TField(this, name, Name + name, type, size, fkData)));
      TField& f = *next.back();
      f.index_ = static_cast<int>(i);
      f.column_ = static_cast<int>(i);
      f.storage_ = storage;
      f.scale_ = scale;
      f.max_chars_ = static_cast<int>(c.max_chars);
    }
    fields_ = std::move(next);
  }
  // The null bitmap has one bit per field, rounded up to whole bytes, so 10 fields need 2 bytes.
  impl_->null_bytes = static_cast<unsigned>((fields_.size() + 7) / 8);
  impl_->plan.clear();
  for (auto& fp : fields_) {
    // A calculated field has column_ -1, so its plan keeps type 0, and EncodeFetched writes it as
    // null.
    Impl::Plan pl{fp->storage_, 0, 0, 0, 0, false};
    if (fp->column_ >= 0) {
      const Column& c = cols[fp->column_];
      pl.type = c.type;
      pl.offset = c.offset;
      pl.null_offset = c.null_offset;
      pl.length = c.length;
      // CHAR values are right-trimmed of their space padding unless the low byte of the character
      // set id is 1, as the existing comment notes for OCTETS.
      pl.trim = c.type == SQL_TEXT && (c.char_set & 0xFF) != 1;  // OCTETS keeps its bytes
    }
    impl_->plan.push_back(pl);
  }
  impl_->bound_layout = layout;
}

// Encodes the statement's current output buffer as a row. The first pass decides nullness, finds
// the text bytes and reads each blob, adding up the size needed. The second pass fills a single
// arena block. The blobs are read into im.blobs first because their sizes must be known before the
// block is allocated.
uint8_t* TIBQuery::EncodeFetched() {
  Impl& im = *impl_;
  const unsigned char* buf = im.stmt->OutBuffer();
  const std::size_t n = im.plan.size();
  std::vector<Impl::Piece>& pieces = im.pieces;
  pieces.resize(n);
  im.blobs.clear();
  std::size_t need = im.null_bytes + 8 * n;
  for (std::size_t k = 0; k < n; ++k) {
    const Impl::Plan& pl = im.plan[k];
    Impl::Piece& pc = pieces[k];
    // A field is null when it has no column, when its column is SQL_NULL, or when its null
    // indicator is nonzero.
    pc.null = pl.type == 0 || pl.type == SQL_NULL ||
              *reinterpret_cast<const short*>(buf + pl.null_offset) != 0;
    pc.len = 0;
    if (pc.null) continue;
    if (pl.storage == stText) {
      // A VARYING value starts with a 2-byte length. A CHAR value has the full declared length,
      // and with trimming a CHAR(5) holding "ab   " is stored as length 2.
      if (pl.type == SQL_VARYING) {
        uint16_t len = 0;
        std::memcpy(&len, buf + pl.offset, 2);
        pc.p = reinterpret_cast<const char*>(buf + pl.offset + 2);
        pc.len = len;
      } else {
        uint32_t len = pl.length;
        const char* p = reinterpret_cast<const char*>(buf + pl.offset);
        if (pl.trim)
          while (len > 0 && p[len - 1] == ' ') --len;
        pc.p = p;
        pc.len = len;
      }
      need += pc.len;
    } else if (pl.storage == stBlob) {
      ISC_QUAD id;
      std::memcpy(&id, buf + pl.offset, sizeof id);
      im.blobs.push_back(ReadBlob(im.stmt->Attachment(), *Transaction(), id));
      pc.p = nullptr;
      // Until the second pass, len holds the blob's index into im.blobs rather than a length.
      pc.len = static_cast<uint32_t>(im.blobs.size() - 1);  // index for now
      need += im.blobs.back().size();
    }
  }
  // The row lives in the arena until the arena is cleared, and the row pointers in im.rows depend
  // on that.
  uint8_t* row = im.arena.Alloc(need);
  std::memset(row, 0, im.null_bytes);
  uint32_t off = static_cast<uint32_t>(im.null_bytes + 8 * n);
  uint8_t* slot = row + im.null_bytes;
  for (std::size_t k = 0; k < n; ++k, slot += 8) {
    const Impl::Plan& pl = im.plan[k];
    const Impl::Piece& pc = pieces[k];
    if (pc.null) {
      // Field k's null bit is bit k&7 of byte k>>3, so field 10 uses bit 2 of byte 1.
      row[k >> 3] |= static_cast<uint8_t>(1u << (k & 7));
      std::memset(slot, 0, 8);
      continue;
    }
    const unsigned char* src = buf + pl.offset;
    switch (pl.storage) {
      case stText:
      case stBlob: {
        const char* p = pc.p;
        uint32_t len = pc.len;
        if (pl.storage == stBlob) {
          const std::string& b = im.blobs[pc.len];
          p = b.data();
          len = static_cast<uint32_t>(b.size());
        }
        std::memcpy(slot, &len, 4);
        std::memcpy(slot + 4, &off, 4);
        if (len) std::memcpy(row + off, p, len);
        off += len;
        break;
      }
      // SHORT and LONG values are widened to int64. INT64 is copied as is, and so is SQL_NULL,
      // which never gets here.
      case stInt: {
        int64_t v = 0;
        if (pl.type == SQL_LONG) {
          int32_t x;
          std::memcpy(&x, src, 4);
          v = x;
        } else if (pl.type == SQL_SHORT) {
          int16_t x;
          std::memcpy(&x, src, 2);
          v = x;
        } else {
          std::memcpy(&v, src, 8);
        }
        std::memcpy(slot, &v, 8);
        break;
      }
      case stBool: {
        const int64_t v = *src ? 1 : 0;
        std::memcpy(slot, &v, 8);
        break;
      }
      case stDouble: {
        double d = 0;
        if (pl.type == SQL_FLOAT) {
          float x;
          std::memcpy(&x, src, 4);
          d = x;
        } else {
          std::memcpy(&d, src, 8);
        }
        std::memcpy(slot, &d, 8);
        break;
      }
      case stDate: {
        ISC_DATE x;
        std::memcpy(&x, src, sizeof x);
        // A date is stored as a whole number of days counted from the fb::kIscDateOffset point. A
        // time is stored as a fraction of a day, so an ISC_TIME equal to half of
        // fb::kIscTimeUnitsPerDay becomes 0.5.
        const double d = static_cast<double>(x - fb::kIscDateOffset);
        std::memcpy(slot, &d, 8);
        break;
      }
      case stTime: {
        ISC_TIME x;
        std::memcpy(&x, src, sizeof x);
        const double d = static_cast<double>(x) / fb::kIscTimeUnitsPerDay;
        std::memcpy(slot, &d, 8);
        break;
      }
      case stStamp: {
        double d = 0;
        // A DATE column bound to an ftDateTime field gets a stamp at midnight, which is a whole
        // number.
        if (pl.type == SQL_TYPE_DATE) {
          ISC_DATE x;
          std::memcpy(&x, src, sizeof x);
          d = static_cast<double>(x - fb::kIscDateOffset);
        } else {
          ISC_TIMESTAMP x;
          std::memcpy(&x, src, sizeof x);
          d = static_cast<double>(x.timestamp_date - fb::kIscDateOffset) +
              static_cast<double>(x.timestamp_time) / fb::kIscTimeUnitsPerDay;
        }
        std::memcpy(slot, &d, 8);
        break;
      }
    }
  }
  return row;
}

// Encodes the edit buffer into the same row layout that EncodeFetched produces. values must have
// one entry per field. Calculated fields take their values from the buffer as well.
uint8_t* TIBQuery::EncodeEdit(const std::vector<EditValue>& values) {
  Impl& im = *impl_;
  const std::size_t n = fields_.size();
  std::size_t need = im.null_bytes + 8 * n;
  for (std::size_t k = 0; k < n; ++k) {
    const int st = fields_[k]->storage_;
    if (!values[k].null && (st == stText || st == stBlob)) need += values[k].s.size();
  }
  uint8_t* row = im.arena.Alloc(need);
  std::memset(row, 0, im.null_bytes);
  uint32_t off = static_cast<uint32_t>(im.null_bytes + 8 * n);
  for (std::size_t k = 0; k < n; ++k) {
    const EditValue& v = values[k];
    uint8_t* slot = row + im.null_bytes + 8 * k;
    std::memset(slot, 0, 8);
    if (v.null) {
      row[k >> 3] |= static_cast<uint8_t>(1u << (k & 7));
      continue;
    }
    switch (fields_[k]->storage_) {
      case stText:
      case stBlob: {
        const uint32_t len = static_cast<uint32_t>(v.s.size());
        std::memcpy(slot, &len, 4);
        std::memcpy(slot + 4, &off, 4);
        if (len) std::memcpy(row + off, v.s.data(), len);
        off += len;
        break;
      }
      case stInt:
      case stBool: std::memcpy(slot, &v.i, 8); break;
      default: std::memcpy(slot, &v.d, 8); break;
    }
  }
  return row;
}

// Copies a row into independent EditValues, with the strings copied out of the arena. The result
// stays valid after the row is replaced.
std::vector<EditValue> TIBQuery::DecodeRow(const uint8_t* row) const {
  std::vector<EditValue> out(fields_.size());
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    const Cell c = CellFromRow(*impl_, row, *fields_[k], fields_[k]->storage_);
    out[k].null = c.null;
    out[k].i = c.i;
    out[k].d = c.d;
    out[k].s.assign(c.s);
  }
  return out;
}

// Opening is a no-op when the dataset is already open. Opening fetches every row into memory at
// once, and each parameter named by the statement must exist in Params().
void TIBQuery::Open() {
  if (state_ != dsInactive) return;
  Prepare();
  Impl& im = *impl_;
  if (!im.stmt->IsSelect())
    throw DataSetError(Name + ": o comando não devolve linhas (use ExecSQL)");
  TIBTransaction& tr = *Transaction();

  TParams& params = Params();
  // For a detail query, each parameter whose name matches a master field takes that field's
  // current value. A closed master or a null master value clears the parameter instead, and
  // parameters with no matching field keep whatever value was set on them.
  if (master_) {
    TIBQuery* m = master_->DataSet();
    for (int i = 0; i < params.Count(); ++i) {
      TParam& p = params[i];
      TField* mf = m ? m->FindField(p.Name()) : nullptr;
      if (!mf) continue;
      if (!m->Active() || mf->IsNull()) {
        p.Clear();
        continue;
      }
      const Cell c = m->CurrentCell(*mf);
      EditValue v;
      v.null = false;
      v.i = c.i;
      v.d = c.d;
      v.s.assign(c.s);
      p = ParamFromValue(*mf, v, mf->storage_, mf->scale_);
    }
  }
  const std::vector<std::string>& names = im.stmt->ParamNames();
  for (unsigned i = 0; i < names.size(); ++i) {
    TParam* p = params.FindParam(names[i]);
    if (!p) throw DataSetError(Name + ": parâmetro '" + names[i] + "' não encontrado");
    im.stmt->Bind(i, *p, tr);
  }
  BindFields();

  im.rows.clear();
  im.arena.Clear();
  // Rows fetched before a failure are discarded together with the arena, so a failed Open leaves
  // no half-filled result.
  try {
    fb::Cursor cursor(im.stmt->OpenCursor(tr));
    while (im.stmt->FetchNext(cursor.get())) im.rows.push_back(EncodeFetched());
    cursor.Close();
  } catch (...) {
    im.rows.clear();
    im.arena.Clear();
    throw;
  }
  state_ = dsBrowse;
  modified_ = false;
  // The first row is current, and Bof is true from the start. Eof is true only when there are no
  // rows.
  im.cur = im.rows.empty() ? -1 : 0;
  im.bof = true;
  im.eof = im.rows.empty();
  im.pending.clear();
  // Calculated values for fetched rows are computed once here, row by row, with calc_row set.
  // StoreValue writes them straight into each encoded row.
  if (OnCalcFields) {
    bool has_calc = false;
    for (auto& f : fields_) has_calc |= f->kind_ == fkCalculated;
    if (has_calc)
      for (uint8_t* row : im.rows) {
        im.calc_row = row;
        RunCalcFields();
      }
    im.calc_row = nullptr;
  }
  if (AfterOpen) AfterOpen(*this);
  // Sources are notified over a copy of the list, because a callback may register or remove
  // sources while the loop is running.
  for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->MasterRowChanged();
}

// An open dataset is closed first. The statement is executed without checking whether it returns
// rows, and the affected-row count is kept in rows_affected_.
int64_t TIBQuery::ExecSQL() {
  if (state_ != dsInactive) Close();
  Prepare();
  Impl& im = *impl_;
  TIBTransaction& tr = *Transaction();
  TParams& params = Params();
  const std::vector<std::string>& names = im.stmt->ParamNames();
  for (unsigned i = 0; i < names.size(); ++i) {
    TParam* p = params.FindParam(names[i]);
    if (!p) throw DataSetError(Name + ": parâmetro '" + names[i] + "' não encontrado");
    im.stmt->Bind(i, *p, tr);
  }
  rows_affected_ = im.stmt->Execute(tr);
  return rows_affected_;
}

// Closing keeps the prepared statement but discards the rows, any edit in progress and any cached
// changes that were never applied.
void TIBQuery::Close() {
  if (state_ == dsInactive) return;
  state_ = dsInactive;
  modified_ = false;
  Impl& im = *impl_;
  // The memory goes too: a closed query of a long session holds nothing.
  std::vector<EditValue>().swap(im.edit);
  std::vector<uint8_t*>().swap(im.rows);
  im.arena.Clear();
  std::vector<Change>().swap(im.pending);
  im.cur = -1;
  im.eof = im.bof = true;
}

void TIBQuery::TransactionEnded() {
  Close();
}

// Every statement tied to the closing attachment is dropped, including the update object's
// statements for kinds 0 to 2, so that none of them is reused on a later attachment.
void TIBQuery::DatabaseClosing() {
  Close();
  impl_->stmt.reset();
  impl_->gen_stmt.reset();
  if (update_object_)
    for (int k = 0; k < 3; ++k)
      update_object_->StatementFor(static_cast<TIBUpdateSQL::Kind>(k)).reset();
}

void TIBQuery::CheckActive() const {
  if (state_ == dsInactive)
    throw DataSetError(Name + ": operação inválida com o conjunto de dados fechado");
}

// --- navigation ----------------------------------------------------------------

void TIBQuery::RowChanged() {
  for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->MasterRowChanged();
}

// The index is clamped into the row range, so MoveTo(-5) goes to the first row. AfterScroll and
// the source notification fire only when the row actually changes.
void TIBQuery::MoveTo(int index) {
  Impl& im = *impl_;
  if (im.rows.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(im.rows.size()) - 1);
  if (index == im.cur) return;
  im.cur = index;
  if (AfterScroll) AfterScroll(*this);
  RowChanged();
}

// CheckBrowseMode first posts a modified edit or cancels an unmodified one, so navigating never
// leaves an edit open.
void TIBQuery::First() {
  CheckActive();
  CheckBrowseMode();
  MoveTo(0);
  impl_->bof = true;
  impl_->eof = impl_->rows.empty();
}

void TIBQuery::Last() {
  CheckActive();
  CheckBrowseMode();
  MoveTo(static_cast<int>(impl_->rows.size()) - 1);
  impl_->eof = true;
  impl_->bof = impl_->rows.empty();
}

void TIBQuery::Next() {
  MoveBy(1);
}
void TIBQuery::Prior() {
  MoveBy(-1);
}

// Moves by n rows, clamped, and returns how many were actually moved. With 3 rows and cur 1,
// MoveBy(5) gives target 6, beyond last 2, so the query lands on row 2, returns 1 and sets Eof. A
// move that stays in range clears the flag on the other side. MoveBy(0) clears both flags.
int TIBQuery::MoveBy(int n) {
  CheckActive();
  CheckBrowseMode();
  Impl& im = *impl_;
  if (im.rows.empty()) {
    im.eof = im.bof = true;
    return 0;
  }
  const int last = static_cast<int>(im.rows.size()) - 1;
  const long target = static_cast<long>(im.cur) + n;
  const int dest = static_cast<int>(std::clamp<long>(target, 0, last));
  const int moved = dest - im.cur;
  im.eof = n > 0 && target > last;
  im.bof = n < 0 && target < 0;
  if (n > 0 && target <= last) im.bof = false;
  if (n < 0 && target >= 0) im.eof = false;
  MoveTo(dest);
  return moved;
}

bool TIBQuery::Eof() const {
  return state_ == dsInactive ? true : impl_->eof;
}
bool TIBQuery::Bof() const {
  return state_ == dsInactive ? true : impl_->bof;
}

// During an insert the record number is the position the new row will take.
int TIBQuery::RecNo() const {
  if (state_ == dsInactive) return 0;
  if (state_ == dsInsert) return impl_->insert_pos + 1;
  return impl_->cur + 1;
}

// rec_no is 1-based and clamped. Eof and Bof are both cleared unless the dataset is empty.
void TIBQuery::SetRecNo(int rec_no) {
  CheckActive();
  CheckBrowseMode();
  MoveTo(rec_no - 1);
  impl_->eof = impl_->bof = impl_->rows.empty();
}

int TIBQuery::RecordCount() const {
  return state_ == dsInactive ? 0 : static_cast<int>(impl_->rows.size());
}

// --- reading and writing values -------------------------------------------------

Cell TIBQuery::CurrentCell(const TField& f) const {
  const Impl& im = *impl_;
  switch (state_) {
    case dsCalcFields:
      if (im.calc_row) return CellFromRow(im, im.calc_row, f, f.storage_);
      return CellFromEdit((*im.calc_edit)[f.index_]);
    case dsEdit:
    case dsInsert: return CellFromEdit(im.edit[f.index_]);
    case dsBrowse:
      if (im.cur >= 0) return CellFromRow(im, im.rows[im.cur], f, f.storage_);
      return Cell{};
    default: return Cell{};
  }
}

// rec_no is 1-based. A closed dataset or an out-of-range number throws.
Cell TIBQuery::RowCell(const TField& f, int rec_no) const {
  const Impl& im = *impl_;
  if (state_ == dsInactive || rec_no < 1 || rec_no > static_cast<int>(im.rows.size()))
    throw DataSetError(Name + ": registro " + std::to_string(rec_no) + " não existe");
  return CellFromRow(im, im.rows[rec_no - 1], f, f.storage_);
}

// Inside OnCalcFields, only calculated fields may be written. On a fetched row, the value goes
// into the 8-byte slot and the null bit is cleared. The value is written as an integer or a
// double, which is enough because StorageOfCalc never gives calculated fields text storage.
void TIBQuery::StoreValue(TField& f, EditValue value) {
  Impl& im = *impl_;
  if (state_ == dsCalcFields) {
    if (f.kind_ != fkCalculated)
      throw DataSetError(f.name_ + ": só campos calculados podem ser alterados no cálculo");
    if (im.calc_row) {
      uint8_t* slot = im.calc_row + im.null_bytes + 8 * f.index_;
      const uint8_t bit = static_cast<uint8_t>(1u << (f.index_ & 7));
      if (value.null) {
        im.calc_row[f.index_ >> 3] |= bit;
      } else {
        im.calc_row[f.index_ >> 3] &= static_cast<uint8_t>(~bit);
        if (f.storage_ == stInt || f.storage_ == stBool)
          std::memcpy(slot, &value.i, 8);
        else
          std::memcpy(slot, &value.d, 8);
      }
    } else {
      (*im.calc_edit)[f.index_] = std::move(value);
    }
    return;
  }
  if (f.kind_ == fkCalculated)
    throw DataSetError(f.name_ + ": campo calculado não pode ser alterado");
  // Outside a calculation, writes go to the edit buffer only. Each one marks the record modified
  // and recomputes the calculated fields.
  if (state_ != dsEdit && state_ != dsInsert)
    throw DataSetError(Name + ": não está em modo de edição ou inclusão");
  im.edit[f.index_] = std::move(value);
  FieldChanged(f);
}

void TIBQuery::FieldChanged(TField&) {
  modified_ = true;
  RunCalcFields();
}

// Every calculated field is reset to null, then the state switches to dsCalcFields so that reads
// and writes inside OnCalcFields go to the calculation target. The state is restored afterwards,
// including when the handler throws. With no calc_row set, the target is the edit buffer.
void TIBQuery::RunCalcFields() {
  if (!OnCalcFields) return;
  Impl& im = *impl_;
  bool has_calc = false;
  for (auto& f : fields_) has_calc |= f->kind_ == fkCalculated;
  if (!has_calc) return;
  const TDataSetState saved = state_;
  if (!im.calc_row) im.calc_edit = &im.edit;
  // Calculated values start empty for every computation.
  for (auto& f : fields_) {
    if (f->kind_ != fkCalculated) continue;
    if (im.calc_row)
      im.calc_row[f->index_ >> 3] |= static_cast<uint8_t>(1u << (f->index_ & 7));
    else
      (*im.calc_edit)[f->index_] = EditValue{};
  }
  state_ = dsCalcFields;
  try {
    OnCalcFields(*this);
  } catch (...) {
    state_ = saved;
    im.calc_edit = nullptr;
    throw;
  }
  state_ = saved;
  im.calc_edit = nullptr;
}

// --- editing -----------------------------------------------------------------

void TIBQuery::CheckBrowseMode() {
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_)
      Post();
    else
      Cancel();
  }
}

// Edit on an empty dataset starts an insert instead. Otherwise the current row is copied into the
// edit buffer.
void TIBQuery::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  Impl& im = *impl_;
  if (im.rows.empty()) {
    Insert();
    return;
  }
  im.edit = DecodeRow(im.rows[im.cur]);
  state_ = dsEdit;
  modified_ = false;
}

void TIBQuery::Insert() {
  BeginNewRow(false);
}
void TIBQuery::Append() {
  BeginNewRow(true);
}

// Starts an insert with every field empty. With a generator configured, the key field is filled
// from GEN_ID, read as an 8-byte integer from the first column. The generator is advanced even if
// the row is cancelled later. Insert places the row at the current position, or at 0 when there is
// none; Append places it at the end.
void TIBQuery::BeginNewRow(bool append) {
  CheckActive();
  CheckBrowseMode();
  Impl& im = *impl_;
  std::vector<EditValue> fresh(fields_.size());
  if (!GeneratorField.Generator.empty() && !GeneratorField.Field.empty()) {
    TField& key = FieldByName(GeneratorField.Field);
    if (fresh[key.index_].null) {
      if (!IsIdentifier(GeneratorField.Generator))
        throw DataSetError(Name + ": nome de gerador inválido: " + GeneratorField.Generator);
      const std::string text = "SELECT GEN_ID(" + GeneratorField.Generator + ", " +
                               std::to_string(GeneratorField.IncrementBy) + ") FROM RDB$DATABASE";
      TIBTransaction& tr = *Transaction();
      // The generator statement is prepared again only when its text changes (a different
      // generator or increment) or the attachment changes.
      if (!im.gen_stmt || im.gen_stmt->Text() != text ||
          im.gen_stmt->Attachment() != database_->Handle()) {
        im.gen_stmt.reset();
        auto st = std::make_unique<Statement>();
        st->Prepare(*database_, tr, text, false, Name);
        im.gen_stmt = std::move(st);
      }
      im.gen_stmt->Execute(tr);
      const Column& c = im.gen_stmt->Columns().at(0);
      int64_t v = 0;
      std::memcpy(&v, im.gen_stmt->OutBuffer() + c.offset, 8);
      fresh[key.index_].null = false;
      fresh[key.index_].i = v;
    }
  }
  im.edit = std::move(fresh);
  im.insert_pos = append ? static_cast<int>(im.rows.size()) : std::max(im.cur, 0);
  state_ = dsInsert;
  modified_ = false;
  RunCalcFields();
  // Values set by the generator or by the calculation do not count as user changes, so an
  // untouched new row is cancelled rather than posted by CheckBrowseMode.
  modified_ = false;
  if (AfterInsert) AfterInsert(*this);
  RowChanged();
}

// Builds the change from the edit buffer; for an edit, the row's previous values go into
// change.old. Without cached updates the change is written to the database before the row in
// memory is replaced. With cached updates it is queued in im.pending.
void TIBQuery::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert)
    throw DataSetError(Name + ": não está em modo de edição ou inclusão");
  Impl& im = *impl_;
  Change change;
  change.kind = state_ == dsInsert ? Change::kInsert : Change::kModify;
  change.values = im.edit;
  if (state_ == dsEdit) change.old = DecodeRow(im.rows[im.cur]);
  if (!CachedUpdates) {
    if (!update_object_)
      throw DataSetError(Name + ": este conjunto de dados não pode ser alterado");
    ApplyChange(change);  // on failure the row stays in edit or insert state
  }
  // The new row is encoded into the arena. The replaced row's bytes stay there until the arena is
  // cleared.
  uint8_t* row = EncodeEdit(im.edit);
  if (state_ == dsInsert) {
    im.rows.insert(im.rows.begin() + im.insert_pos, row);
    im.cur = im.insert_pos;
  } else {
    im.rows[im.cur] = row;
  }
  im.eof = im.bof = false;
  if (CachedUpdates) im.pending.push_back(std::move(change));
  im.edit.clear();
  state_ = dsBrowse;
  modified_ = false;
  RowChanged();
  if (AfterPost) AfterPost(*this);
}

// After a cancelled insert the current row shown is a different one again, so sources are
// notified. A cancelled edit leaves the same row current, so they are not.
void TIBQuery::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  const bool was_insert = state_ == dsInsert;
  impl_->edit.clear();
  state_ = dsBrowse;
  modified_ = false;
  if (was_insert) RowChanged();
}

// Deleting during an insert only discards the new row. Deleting during an edit drops the edit and
// then deletes the current row. After a delete, the current row becomes the one that followed, or
// the new last row. An empty result sets cur to -1.
void TIBQuery::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (state_ == dsEdit) Cancel();
  Impl& im = *impl_;
  if (im.rows.empty()) throw DataSetError(Name + ": não há registro para excluir");
  Change change;
  change.kind = Change::kDelete;
  change.old = DecodeRow(im.rows[im.cur]);
  if (!CachedUpdates) {
    if (!update_object_)
      throw DataSetError(Name + ": este conjunto de dados não pode ser alterado");
    ApplyChange(change);
  } else {
    im.pending.push_back(std::move(change));
  }
  im.rows.erase(im.rows.begin() + im.cur);
  if (im.cur >= static_cast<int>(im.rows.size())) im.cur = static_cast<int>(im.rows.size()) - 1;
  im.eof = im.rows.empty();
  im.bof = im.rows.empty();
  RowChanged();
  if (AfterDelete) AfterDelete(*this);
}

bool TIBQuery::UpdatesPending() const {
  return !impl_->pending.empty();
}

// Only the queue of changes is dropped. Rows already posted in memory keep their new values until
// the query is reopened.
void TIBQuery::CancelUpdates() {
  impl_->pending.clear();
}

// applying stops a nested call, such as one made from an event raised while applying, from running
// the queue again. Each change is removed only after it succeeds, so after a failure the failing
// change is still first in the queue for a retry, while the earlier ones stay executed in the
// transaction.
void TIBQuery::ApplyUpdates() {
  Impl& im = *impl_;
  if (im.applying) return;
  if (state_ == dsEdit || state_ == dsInsert) Post();
  im.applying = true;
  try {
    while (!im.pending.empty()) {
      ApplyChange(im.pending.front());
      im.pending.erase(im.pending.begin());
    }
  } catch (...) {
    im.applying = false;
    throw;
  }
  im.applying = false;
}

// Runs the update object's insert, modify or delete statement for one change. The statement is
// prepared again when its text or the attachment has changed. Every statement parameter must name
// a non-calculated field, optionally with the "OLD_" prefix.
void TIBQuery::ApplyChange(Change& change) {
  if (!update_object_) throw DataSetError(Name + ": não há comandos de gravação (UpdateObject)");
  if (!database_ || !database_->Connected())
    throw DataSetError(Name + ": o banco de dados não está conectado");
  const TIBUpdateSQL::Kind kind = change.kind == Change::kInsert   ? TIBUpdateSQL::ukInsert
                                  : change.kind == Change::kModify ? TIBUpdateSQL::ukModify
                                                                   : TIBUpdateSQL::ukDelete;
  TIBTransaction& tr = *Transaction();
  std::unique_ptr<Statement>& st = update_object_->StatementFor(kind);
  const std::string text = update_object_->SQLFor(kind).Text();
  if (rtl::Trim(text).empty())
    throw DataSetError(update_object_->Name + ": o comando de gravação está vazio");
  if (!st || st->Text() != text || st->Attachment() != database_->Handle()) {
    st.reset();
    auto s = std::make_unique<Statement>();
    s->Prepare(*database_, tr, text, true, update_object_->Name);
    st = std::move(s);
  }
  const std::vector<std::string>& names = st->ParamNames();
  for (unsigned i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // The prefix check is case-sensitive. With "UPDATE T SET NOME = :NOME WHERE ID = :OLD_ID",
    // NOME takes the new value and OLD_ID takes the value read before the edit. An insert has no
    // old values, so its OLD_ parameters take the new ones. A delete has no new values, so all of
    // its parameters take the old ones.
    const bool old = name.rfind("OLD_", 0) == 0;
    TField* f = FindField(old ? std::string_view(name).substr(4) : std::string_view(name));
    if (!f || f->kind_ == fkCalculated)
      throw DataSetError(update_object_->Name + ": o parâmetro " + name +
                         " não corresponde a um campo de " + Name);
    const std::vector<EditValue>& vals =
        (old && !change.old.empty()) || change.values.empty() ? change.old : change.values;
    st->Bind(i, ParamFromValue(*f, vals[f->index_], f->storage_, f->scale_), tr);
  }
  st->Execute(tr);
}

// A detail that is open is reopened so it fetches rows for the master's new current row. A closed
// detail stays closed.
void TIBQuery::MasterChanged() {
  if (state_ == dsInactive) return;
  Close();
  Open();
}

}  // namespace db
