// db/statement.h: Statement, one prepared Firebird statement with its input
// and output messages (private to the database layer).
//
// The text's :NAME parameters are turned into positional markers; ParamNames()
// gives the name of each position. Bind() converts a TParam into the type the
// database described for that position. The output message is described by
// Columns(). The IStatement handle is owned (RAII). One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/fbapi.h"
#include "db/params.h"

namespace db {

class TIBDatabase;
class TIBTransaction;

// One column of a message (output or input).
struct Column {
  std::string name;      // alias as the statement names it, upper case
  std::string relation;  // table it comes from (may be empty)
  unsigned type = 0;     // SQL_* without the nullable bit
  int sub_type = 0;
  int scale = 0;        // <= 0 for numbers
  unsigned length = 0;  // bytes in the message
  unsigned char_set = 0;
  unsigned offset = 0;
  unsigned null_offset = 0;
  unsigned max_chars = 0;  // for text: characters the column holds
};

// The end (just past the closing quote) of the quoted text or name that
// starts at sql[i] (' or "); a doubled quote stands for itself. Unclosed, it
// runs to the end of the text.
std::size_t QuotedEnd(std::string_view sql, std::size_t i);

// Splits a statement into its text with "?" markers and the parameter names,
// skipping quoted texts and comments.
void ParseParams(const std::string& sql, std::string& converted, std::vector<std::string>& names);

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Prepares text (with :NAME parameters when param_check) on the database.
  void Prepare(TIBDatabase& database, TIBTransaction& transaction, const std::string& text,
               bool param_check, const std::string& owner);
  const std::string& Text() const { return text_; }
  bool IsSelect() const;

  const std::vector<std::string>& ParamNames() const { return param_names_; }
  // Writes the value of p into input position index.
  void Bind(unsigned index, const TParam& p, TIBTransaction& transaction);

  const std::vector<Column>& Columns() const { return columns_; }
  const unsigned char* OutBuffer() const { return out_buffer_.data(); }

  // Opens a cursor with the bound input (the caller fetches with FetchNext).
  Firebird::IResultSet* OpenCursor(TIBTransaction& transaction);
  // Fetches the next row into OutBuffer(); false at the end.
  bool FetchNext(Firebird::IResultSet* cursor);
  // Runs without a cursor (output, if any, lands in OutBuffer()). Returns the
  // rows affected.
  int64_t Execute(TIBTransaction& transaction);

  Firebird::IAttachment* Attachment() const { return attachment_; }

 private:
  fb::FbRef<Firebird::IStatement> stmt_;
  fb::FbRef<Firebird::IMessageMetadata> in_meta_;
  fb::FbRef<Firebird::IMessageMetadata> out_meta_;
  Firebird::IAttachment* attachment_ = nullptr;
  std::string text_;
  std::string owner_;
  unsigned type_ = 0;
  std::vector<std::string> param_names_;
  std::vector<Column> inputs_;
  std::vector<Column> columns_;
  std::vector<unsigned char> in_buffer_;
  std::vector<unsigned char> out_buffer_;
};

// Reads a whole blob into a string.
std::string ReadBlob(Firebird::IAttachment* attachment, TIBTransaction& transaction,
                     const ISC_QUAD& id);

}  // namespace db
