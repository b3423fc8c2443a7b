// db/script.h: running SQL scripts (schema files) on a database.
//
// A script is statements ended by the terminator ";" ("SET TERM ^ ;" changes
// it, for procedure bodies). Comments (-- and /* */) and quoted texts are
// respected. "COMMIT" commits; every other statement runs in the script's
// transaction, which is committed after each DDL statement and at the end.
// Used by the setup tool and by tests to build a database; the server itself
// never runs scripts. Any thread, on a database nobody else uses meanwhile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {

class TIBDatabase;

// The statements of a script, in order, without their terminators.
std::vector<std::string> SplitScript(std::string_view script);

// Runs every statement; returns how many ran. A failing statement throws
// DatabaseError with the statement's first line appended to the message.
int ExecuteScript(TIBDatabase& database, std::string_view script);

// Reads a whole file (throws rtl::Error naming the file when it cannot).
std::string ReadTextFile(const std::string& path);

}  // namespace db
