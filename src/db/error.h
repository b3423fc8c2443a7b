// db/error.h: the exceptions of the database layer.
//
// DatabaseError carries the database's own message (formatted from the
// Firebird status vector) and the ISC error codes, so callers can tell a lock
// conflict or a unique violation from other failures without parsing text.
// DataSetError is a misuse of a dataset (posting while browsing, a field that
// does not exist, a text too long for its column); its message names the
// dataset or field. Both derive from rtl::Error. Any thread may throw them.
#pragma once

#include <string>
#include <vector>

#include "rtl/error.h"

namespace db {

// ISC codes that callers test.
inline constexpr long kIscLockConflict = 335544345L;    // lock conflict on no wait transaction
inline constexpr long kIscDeadlock = 335544336L;        // deadlock (nowait conflicts report it too)
inline constexpr long kIscUpdateConflict = 335544451L;  // update conflicts with concurrent update
inline constexpr long kIscUniqueKeyViolation = 335544665L;  // violation of PRIMARY or UNIQUE KEY
inline constexpr long kIscNoDup = 335544349L;               // attempt to store duplicate value
inline constexpr long kIscCancelled = 335544794L;           // operation was cancelled
inline constexpr long kIscUnavailable = 335544375L;         // unavailable database

// The connection or the database itself is gone (a server stopped, the
// network lost, the file missing or unreadable, the database shut down):
// retrying on the same attachment cannot help, a new attachment may.
inline constexpr long kIscConnectionLost[] = {
    335544324L,  // invalid database handle
    335544344L,  // I/O error (open, read, write of the database file)
    335544373L,  // operating system call failed
    kIscUnavailable,
    335544421L,  // connection rejected by remote interface
    335544506L,  // database shutdown in progress
    335544528L,  // database shutdown
    335544648L,  // connection lost
    335544721L,  // unable to complete network request to host
    335544722L,  // failed to establish a connection
    335544726L,  // error reading data from the connection
    335544727L,  // error writing data to the connection
    335544734L,  // I/O error: open
    335544736L,  // I/O error: read
    335544737L,  // I/O error: write
    335544739L,  // I/O error: access
    335544741L,  // connection lost to database
    335544856L,  // connection shutdown
    335544971L,  // the server is shutting down
};

// What the user reads while the database cannot be reached.
inline constexpr const char* kDatabaseUnavailableMessage =
    "Banco de dados indisponível: a operação não foi concluída e nada foi gravado. Tente de "
    "novo em instantes; se continuar, avise o responsável pelo sistema.";

class DatabaseError : public rtl::Error {
 public:
  DatabaseError(const std::string& message, std::vector<long> codes, int sql_code = 0)
      : rtl::Error(message), codes_(std::move(codes)), sql_code_(sql_code) {}

  // The first ISC error code of the status vector (0 when none).
  long GdsCode() const { return codes_.empty() ? 0 : codes_.front(); }
  // Every ISC error code of the status vector, in order.
  const std::vector<long>& Codes() const { return codes_; }
  bool Has(long code) const {
    for (long c : codes_)
      if (c == code) return true;
    return false;
  }
  int SqlCode() const { return sql_code_; }

  // The user reads neither the engine's English text nor file names: a
  // record another desk holds says so, anything else that the database is
  // unavailable. The operator's log keeps what().
  std::string UserMessage() const override {
    if (IsConnectionLost()) return kDatabaseUnavailableMessage;
    if (IsLockConflict())
      return "O registro está sendo alterado em outra estação. Nada foi gravado: tente de novo "
             "em instantes.";
    return "Banco de dados indisponível ou com falha: a operação não foi concluída. Tente de "
           "novo; se continuar, avise o responsável pelo sistema.";
  }

  bool IsLockConflict() const {
    return Has(kIscLockConflict) || Has(kIscUpdateConflict) || Has(kIscDeadlock);
  }
  // The operation was cancelled (the engine watch or a stopping server).
  bool IsCancelled() const { return Has(kIscCancelled); }
  bool IsUniqueViolation() const { return Has(kIscUniqueKeyViolation) || Has(kIscNoDup); }
  // The attachment or the database is gone (see kIscConnectionLost).
  bool IsConnectionLost() const {
    for (long code : kIscConnectionLost)
      if (Has(code)) return true;
    return false;
  }
  // A lost connection reaches the operator's log through the outage record
  // (db/outage.h), once a minute, not once per failing request.
  bool AlreadyLogged() const override { return IsConnectionLost(); }

 private:
  std::vector<long> codes_;
  int sql_code_;
};

class DataSetError : public rtl::Error {
 public:
  explicit DataSetError(const std::string& message) : rtl::Error(message) {}
};

}  // namespace db
