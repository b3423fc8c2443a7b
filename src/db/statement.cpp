// Prepared statements: parameter markers, input conversion, output description.
#include "db/statement.h"

#include <cmath>
#include <cstring>

#include "db/database.h"
#include "db/engine_watch.h"
#include "db/transaction.h"
#include "rtl/error.h"
#include "rtl/strings.h"

namespace db {

using namespace Firebird;

namespace {

bool IsNameChar(char c) {
  return rtl::IsAsciiAlnum(c) || c == '_' || c == '$';
}

// One Column per message field. The getters of each field share one status, which is checked once
// after all of them. `& ~1u` clears the low bit that marks a nullable field. For text, max_chars
// divides the byte length by the character set's bytes per character: 40 bytes at 4 bytes a
// character gives 10.
std::vector<Column> Describe(IMessageMetadata* meta) {
  CheckStatusWrapper& st = fb::Status();
  const unsigned count = meta->getCount(&st);
  fb::Check(st);
  std::vector<Column> cols(count);
  for (unsigned i = 0; i < count; ++i) {
    Column& c = cols[i];
    CheckStatusWrapper& s = fb::Status();
    const char* alias = meta->getAlias(&s, i);
    const char* relation = meta->getRelation(&s, i);
    c.type = meta->getType(&s, i) & ~1u;
    c.sub_type = meta->getSubType(&s, i);
    c.scale = meta->getScale(&s, i);
    c.length = meta->getLength(&s, i);
    c.char_set = meta->getCharSet(&s, i);
    c.offset = meta->getOffset(&s, i);
    c.null_offset = meta->getNullOffset(&s, i);
    fb::Check(s);
    c.name = alias ? alias : "";
    c.relation = relation ? relation : "";
    if (c.type == SQL_TEXT || c.type == SQL_VARYING)
      c.max_chars = c.length / fb::BytesPerChar(c.char_set);
  }
  return cols;
}

[[noreturn]] void Unsupported(const std::string& owner, const std::string& name) {
  throw DataSetError(owner + ": o parâmetro " + name +
                     " tem um tipo que esta camada não sabe gravar");
}

// Each dropped digit rounds half away from zero: Rescale(12345, 3, 2) gives 1235 and
// Rescale(-12345, 3, 2) gives -1235. Adding digits multiplies: Rescale(125, 2, 4) gives 12500.
int64_t Rescale(int64_t value, int from, int to) {
  // from/to: digits after the point
  while (from < to) {
    value *= 10;
    ++from;
  }
  while (from > to) {
    const int64_t rem = value % 10;
    value /= 10;
    if (rem >= 5) ++value;
    if (rem <= -5) --value;
    --from;
  }
  return value;
}

// The data is written in segments of at most 32768 bytes; empty data makes an empty blob. The
// guard releases the blob if a call throws. After a successful close, ownership is given up, since
// the engine frees a closed blob itself. createBlob fills id, which the caller stores in the
// message.
void WriteBlob(IAttachment* att, TIBTransaction& tr, const std::string& data, ISC_QUAD& id) {
  CheckStatusWrapper& st = fb::Status();
  IBlob* blob = att->createBlob(&st, tr.Handle(), &id, 0, nullptr);
  fb::Check(st);
  fb::FbRef<IBlob> guard(blob);
  std::size_t pos = 0;
  while (pos < data.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(32768, data.size() - pos));
    CheckStatusWrapper& s = fb::Status();
    blob->putSegment(&s, chunk, data.data() + pos);
    fb::Check(s);
    pos += chunk;
  }
  CheckStatusWrapper& s = fb::Status();
  blob->close(&s);
  fb::Check(s);
  guard.release_ownership();
}

}  // namespace

// Example: in 'it''s' the doubled quote at index 3 is skipped, and the result is 7, just past the
// last quote.
std::size_t QuotedEnd(std::string_view sql, std::size_t i) {
  const char quote = sql[i];
  const std::size_t n = sql.size();
  std::size_t j = i + 1;
  while (j < n) {
    if (sql[j] == quote) {
      if (j + 1 < n && sql[j + 1] == quote) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return n;
}

// Unlike SplitScript, quoted texts and comments are copied unchanged, and a ':' inside them is not
// a parameter; a ':' not followed by a name character is copied too. Each occurrence gets its own
// position, even when a name repeats. Example: ID = :id AND N = 'a:b' gives ID = ? AND N = 'a:b'
// and the names {ID}.
void ParseParams(const std::string& sql, std::string& converted, std::vector<std::string>& names) {
  converted.clear();
  names.clear();
  converted.reserve(sql.size());
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = QuotedEnd(sql, i);
      converted.append(sql, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      std::size_t end = sql.find('\n', i);
      if (end == std::string::npos) end = n;
      converted.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      converted.append(sql, i, end - i);
      i = end;
    } else if (c == ':' && i + 1 < n && IsNameChar(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      names.push_back(rtl::UpperAscii(std::string_view(sql).substr(i + 1, j - i - 1)));
      converted += '?';
      i = j;
    } else {
      converted += c;
      ++i;
    }
  }
}

Statement::~Statement() = default;

// The old handles are released and text_ is cleared first, so after a failed Prepare no earlier
// statement remains and Text() is empty; text_ is set only at the very end. Without param_check
// the text is sent as written.
void Statement::Prepare(TIBDatabase& database, TIBTransaction& transaction, const std::string& text,
                        bool param_check, const std::string& owner) {
  owner_ = owner;
  stmt_.reset();
  in_meta_.reset();
  out_meta_.reset();
  text_.clear();
  std::string converted;
  if (param_check) {
    ParseParams(text, converted, param_names_);
  } else {
    converted = text;
    param_names_.clear();
  }
  attachment_ = database.Handle();
  if (!attachment_) throw DataSetError(owner + ": o banco de dados não está conectado");
  transaction.EnsureActive();

  CheckStatusWrapper& st = fb::Status();
  IStatement* stmt = nullptr;
  {
    // The prepare uses SQL dialect 3. Only the engine call is inside the EngineCall scope; the
    // status is checked after that scope ends.
    EngineCall call(attachment_, text);
    stmt = attachment_->prepare(&st, transaction.Handle(), static_cast<unsigned>(converted.size()),
                                converted.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
  }
  fb::Check(st);
  stmt_.reset(stmt);

  CheckStatusWrapper& s2 = fb::Status();
  type_ = stmt->getType(&s2);
  IMessageMetadata* in = stmt->getInputMetadata(&s2);
  fb::Check(s2);
  in_meta_.reset(in);
  CheckStatusWrapper& s3 = fb::Status();
  IMessageMetadata* out = stmt->getOutputMetadata(&s3);
  fb::Check(s3);
  out_meta_.reset(out);

  inputs_ = Describe(in);
  columns_ = Describe(out);
  for (Column& c : columns_) c.name = rtl::UpperAscii(c.name);
  CheckStatusWrapper& s4 = fb::Status();
  in_buffer_.assign(in->getMessageLength(&s4), 0);
  out_buffer_.assign(out->getMessageLength(&s4), 0);
  fb::Check(s4);
  // A mismatch also happens whenever param_check is off, since the name list is then empty;
  // positions are then named 1, 2 and so on, and those are the names Bind's errors show.
  if (inputs_.size() != param_names_.size()) {
    // Positional "?" markers written by hand: name them by position.
    param_names_.clear();
    for (std::size_t k = 0; k < inputs_.size(); ++k) param_names_.push_back(std::to_string(k + 1));
  }
  // Every input starts NULL.
  for (const Column& c : inputs_) *reinterpret_cast<short*>(&in_buffer_[c.null_offset]) = -1;
  text_ = text;
}

bool Statement::IsSelect() const {
  return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
}

void Statement::Bind(unsigned index, const TParam& p, TIBTransaction& transaction) {
  const Column& c = inputs_.at(index);
  unsigned char* data = &in_buffer_[c.offset];
  short* null_flag = reinterpret_cast<short*>(&in_buffer_[c.null_offset]);
  const std::string& name = param_names_.at(index);
  if (p.IsNull()) {
    *null_flag = -1;
    return;
  }
  *null_flag = 0;
  // Numeric scale is a negative power of ten, so digits is the count of decimal places:
  // NUMERIC(9,2) has scale -2 and digits 2, and an integer 5 is written as 500.
  const int digits = -c.scale;
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      int64_t v = 0;
      switch (p.ValueKind()) {
        case TParam::kInteger: v = p.RawInt() * rtl::kPow10[digits]; break;
        case TParam::kString:
          v = digits == 0 ? rtl::StrToInt64(p.RawString())
                          : rtl::StrToScaled(p.RawString(), digits);
          break;
        case TParam::kScaled: v = Rescale(p.RawInt(), p.Scale(), digits); break;
        // A float is scaled and rounded to the nearest unit: 2.5 at two digits becomes 250.
        case TParam::kFloat:
          v = std::llround(p.RawDouble() * static_cast<double>(rtl::kPow10[digits]));
          break;
        default: throw DataSetError(owner_ + ": o parâmetro " + name + " espera um número");
      }
      // SMALLINT and INTEGER positions are range-checked before narrowing; a BIGINT position takes
      // v as it is.
      if (c.type == SQL_SHORT) {
        if (v < -32768 || v > 32767)
          throw DataSetError(owner_ + ": valor fora do limite no parâmetro " + name);
        const int16_t x = static_cast<int16_t>(v);
        std::memcpy(data, &x, sizeof x);
      } else if (c.type == SQL_LONG) {
        if (v < INT32_MIN || v > INT32_MAX)
          throw DataSetError(owner_ + ": valor fora do limite no parâmetro " + name);
        const int32_t x = static_cast<int32_t>(v);
        std::memcpy(data, &x, sizeof x);
      } else {
        std::memcpy(data, &v, sizeof v);
      }
      break;
    }
    case SQL_FLOAT: {
      const float x = static_cast<float>(p.AsFloat());
      std::memcpy(data, &x, sizeof x);
      break;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double x = p.AsFloat();
      std::memcpy(data, &x, sizeof x);
      break;
    }
    // A text is parsed as a date, and a time-only value is refused. Otherwise the date-time number
    // is cut to its day and shifted by fb::kIscDateOffset into the engine's day count.
    case SQL_TYPE_DATE: {
      double d = 0;
      if (p.ValueKind() == TParam::kString)
        d = rtl::StrToDate(p.RawString());
      else if (p.ValueKind() == TParam::kTime)
        throw DataSetError(owner_ + ": o parâmetro " + name + " espera uma data");
      else
        d = p.AsDateTime();
      const ISC_DATE x =
          static_cast<ISC_DATE>(static_cast<long long>(rtl::DateOf(d)) + fb::kIscDateOffset);
      std::memcpy(data, &x, sizeof x);
      break;
    }
    case SQL_TYPE_TIME: {
      const double d =
          p.ValueKind() == TParam::kString ? rtl::StrToTime(p.RawString()) : p.AsDateTime();
      // The fraction of the day is multiplied by fb::kIscTimeUnitsPerDay and rounded to whole
      // engine time units.
      const ISC_TIME x =
          static_cast<ISC_TIME>(std::llround(rtl::TimeOf(d) * fb::kIscTimeUnitsPerDay));
      std::memcpy(data, &x, sizeof x);
      break;
    }
    case SQL_TIMESTAMP: {
      const double d =
          p.ValueKind() == TParam::kString ? rtl::StrToDateTime(p.RawString()) : p.AsDateTime();
      ISC_TIMESTAMP x;
      x.timestamp_date =
          static_cast<ISC_DATE>(static_cast<long long>(rtl::DateOf(d)) + fb::kIscDateOffset);
      x.timestamp_time =
          static_cast<ISC_TIME>(std::llround(rtl::TimeOf(d) * fb::kIscTimeUnitsPerDay));
      std::memcpy(data, &x, sizeof x);
      break;
    }
    case SQL_VARYING:
    case SQL_TEXT: {
      const std::string s = p.AsString();
      // The check compares the text's bytes with c.length; the message gives its UTF-8 character
      // count and max_chars.
      if (s.size() > c.length)
        throw DataSetError(owner_ + ": o valor do parâmetro " + name + " tem " +
                           std::to_string(rtl::Utf8Length(s)) + " caracteres; o máximo é " +
                           std::to_string(c.max_chars));
      // VARCHAR takes a two-byte length followed by the bytes; CHAR is padded with spaces to its
      // full length.
      if (c.type == SQL_VARYING) {
        const uint16_t len = static_cast<uint16_t>(s.size());
        std::memcpy(data, &len, sizeof len);
        std::memcpy(data + 2, s.data(), s.size());
      } else {
        std::memcpy(data, s.data(), s.size());
        std::memset(data + s.size(), ' ', c.length - s.size());
      }
      break;
    }
    case SQL_BOOLEAN: {
      const unsigned char b = p.AsLargeInt() != 0 ? 1 : 0;
      *data = b;
      break;
    }
    // A blob position gets a new blob holding the text, written in the given transaction; only its
    // id goes into the message.
    case SQL_BLOB: {
      ISC_QUAD id;
      WriteBlob(attachment_, transaction, p.AsString(), id);
      std::memcpy(data, &id, sizeof id);
      break;
    }
    case SQL_NULL: *null_flag = 0; break;
    default: Unsupported(owner_, name);
  }
}

// The result set is returned as is, and this class keeps no reference to it. The cursor reads its
// input from in_buffer_ as Bind left it.
IResultSet* Statement::OpenCursor(TIBTransaction& transaction) {
  transaction.EnsureActive();
  CheckStatusWrapper& st = fb::Status();
  IResultSet* rs = nullptr;
  {
    EngineCall call(attachment_, text_);
    rs = stmt_->openCursor(&st, transaction.Handle(), in_meta_.get(), in_buffer_.data(),
                           out_meta_.get(), 0);
  }
  fb::Check(st);
  return rs;
}

// The status is checked first; any other result, such as the end of the rows, returns false.
bool Statement::FetchNext(IResultSet* cursor) {
  CheckStatusWrapper& st = fb::Status();
  int r;
  {
    EngineCall call(attachment_, text_);
    r = cursor->fetchNext(&st, out_buffer_.data());
  }
  fb::Check(st);
  return r == IStatus::RESULT_OK;
}

// Output metadata and buffer are passed only when the statement has output columns. A failure to
// read the affected count returns 0 instead of throwing.
int64_t Statement::Execute(TIBTransaction& transaction) {
  transaction.EnsureActive();
  CheckStatusWrapper& st = fb::Status();
  {
    EngineCall call(attachment_, text_);
    stmt_->execute(&st, transaction.Handle(), in_meta_.get(), in_buffer_.data(),
                   columns_.empty() ? nullptr : out_meta_.get(),
                   columns_.empty() ? nullptr : out_buffer_.data());
  }
  fb::Check(st);
  CheckStatusWrapper& s2 = fb::Status();
  const ISC_UINT64 n = stmt_->getAffectedRecords(&s2);
  if (s2.getState() & IStatus::STATE_ERRORS) return 0;
  return static_cast<int64_t>(n);
}

std::string ReadBlob(IAttachment* attachment, TIBTransaction& transaction, const ISC_QUAD& id) {
  CheckStatusWrapper& st = fb::Status();
  // openBlob takes a non-const id, hence the local copy. The no-data result ends the loop before
  // the status is checked; every other result appends the bytes received and reads on.
  ISC_QUAD copy = id;
  IBlob* blob = attachment->openBlob(&st, transaction.Handle(), &copy, 0, nullptr);
  fb::Check(st);
  fb::FbRef<IBlob> guard(blob);
  std::string out;
  char buffer[16384];
  for (;;) {
    unsigned got = 0;
    CheckStatusWrapper& s = fb::Status();
    const int r = blob->getSegment(&s, sizeof buffer, buffer, &got);
    if (r == IStatus::RESULT_NO_DATA) break;
    fb::Check(s);
    out.append(buffer, got);
  }
  // As in WriteBlob, ownership is given up only after a successful close.
  CheckStatusWrapper& s = fb::Status();
  blob->close(&s);
  fb::Check(s);
  guard.release_ownership();
  return out;
}

}  // namespace db
