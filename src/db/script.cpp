// Splitting and running SQL scripts.
#include "db/script.h"

#include <fstream>
#include <sstream>

#include "db/database.h"
#include "db/error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "rtl/strings.h"

namespace db {

std::vector<std::string> SplitScript(std::string_view s) {
  std::vector<std::string> out;
  std::string term = ";";
  std::string current;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto flush = [&] {
    std::string stmt = rtl::Trim(current);
    current.clear();
    if (stmt.empty()) return;
    const std::string upper = rtl::UpperAscii(stmt);
    // Only the upper-case copy is tested; the argument is read from the original text. Example:
    // with ";" the text "SET TERM ^ ;" flushes "SET TERM ^", whose argument "^" becomes the
    // terminator. An empty argument leaves it unchanged, and the SET TERM statement itself is
    // never returned.
    if (upper.rfind("SET TERM", 0) == 0) {
      // "SET TERM ^" after the old terminator was cut off.
      std::string t = rtl::Trim(std::string_view(stmt).substr(8));
      if (!t.empty()) term = t;
      return;
    }
    out.push_back(std::move(stmt));
  };
  while (i < n) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = QuotedEnd(s, i);
      current.append(s.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      std::size_t end = s.find('\n', i);
      i = end == std::string_view::npos ? n : end;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      current += ' ';
    } else if (s.substr(i, term.size()) == term) {
      // "SET TERM ^ ;" ends with the old terminator; its argument is the new one.
      flush();
      i += term.size();
    } else {
      current += c;
      ++i;
    }
  }
  flush();
  return out;
}

// COMMIT statements are not counted. When a statement throws, tr goes out of scope and its
// destructor rolls back whatever was not yet committed.
int ExecuteScript(TIBDatabase& database, std::string_view script) {
  TIBTransaction tr("ScriptTransaction");
  tr.SetDefaultDatabase(&database);
  int count = 0;
  for (const std::string& stmt : SplitScript(script)) {
    const std::string upper = rtl::UpperAscii(stmt);
    if (upper == "COMMIT" || upper == "COMMIT WORK") {
      if (tr.Active()) tr.Commit();
      continue;
    }
    // Statements that create, change or drop objects are committed right after they run, before
    // the next statement of the script.
    const bool ddl = upper.rfind("CREATE", 0) == 0 || upper.rfind("ALTER", 0) == 0 ||
                     upper.rfind("DROP", 0) == 0 || upper.rfind("RECREATE", 0) == 0 ||
                     upper.rfind("DECLARE", 0) == 0 || upper.rfind("COMMENT", 0) == 0 ||
                     upper.rfind("GRANT", 0) == 0;
    try {
      database.ExecuteImmediate(stmt, &tr);
      if (ddl) tr.Commit();
    } catch (const DatabaseError& e) {
      // Only the first line of a multi-line statement is named; the engine's codes and SQL code
      // are passed on unchanged.
      const std::string first = stmt.substr(0, stmt.find('\n'));
      throw DatabaseError(std::string(e.what()) + "\n(no comando: " + first + ")", e.Codes(),
                          e.SqlCode());
    }
    ++count;
  }
  if (tr.Active()) tr.Commit();
  return count;
}

std::string ReadTextFile(const std::string& path) {
  // Binary mode keeps the bytes exactly as they are in the file, with no line break translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw rtl::Error("Não foi possível ler o arquivo " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace db
