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

class DatabaseError : public rtl::Error {
 public:
  DatabaseError(const std::string& message, std::vector<long> codes, int sqlCode = 0)
      : rtl::Error(message), codes_(std::move(codes)), sqlCode_(sqlCode) {}

  // The first ISC error code of the status vector (0 when none).
  long GdsCode() const { return codes_.empty() ? 0 : codes_.front(); }
  // Every ISC error code of the status vector, in order.
  const std::vector<long>& Codes() const { return codes_; }
  bool Has(long code) const {
    for (long c : codes_)
      if (c == code) return true;
    return false;
  }
  int SqlCode() const { return sqlCode_; }

  bool IsLockConflict() const {
    return Has(kIscLockConflict) || Has(kIscUpdateConflict) || Has(kIscDeadlock);
  }
  // The operation was cancelled (the engine watch or a stopping server).
  bool IsCancelled() const { return Has(kIscCancelled); }
  bool IsUniqueViolation() const { return Has(kIscUniqueKeyViolation) || Has(kIscNoDup); }

 private:
  std::vector<long> codes_;
  int sqlCode_;
};

class DataSetError : public rtl::Error {
 public:
  explicit DataSetError(const std::string& message) : rtl::Error(message) {}
};

}  // namespace db
