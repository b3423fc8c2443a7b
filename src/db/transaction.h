// db/transaction.h: TIBTransaction, a Firebird transaction on one database.
//
// Params are the transaction's parameter names, one a line, as the session
// module sets them: "read_committed", "rec_version", "nowait" (also known:
// "concurrency", "consistency", "no_rec_version", "wait", "read", "write").
// Opening a query starts its transaction when it is not active.
// CommitRetaining() commits and keeps the context, so open queries keep their
// rows and positions; Commit() and Rollback() end the transaction and close
// the queries that use it (their rows belong to the ended context).
// The destructor rolls back a transaction still active: work that was never
// committed is not saved.
//
// The transaction handle is owned here (RAII). One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "db/strings_list.h"

namespace Firebird {
class ITransaction;
}

namespace db {

class TIBDatabase;
class TIBQuery;

class TIBTransaction {
 public:
  explicit TIBTransaction(std::string name = "Transaction");
  ~TIBTransaction();
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  std::string Name;
  TStrings Params;

  void SetDefaultDatabase(TIBDatabase* database);
  TIBDatabase* DefaultDatabase() const { return database_; }

  bool Active() const { return handle_ != nullptr; }
  void StartTransaction();
  void Commit();
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();
  // Starts the transaction when it is not active (used before every statement).
  void EnsureActive() {
    if (!handle_) StartTransaction();
  }

  Firebird::ITransaction* Handle() const { return handle_; }

  // Registration of the queries working in this transaction.
  void AddDataSet(TIBQuery* q);
  void RemoveDataSet(TIBQuery* q);
  // Called by the database when it closes: rolls back and forgets the handle.
  void DatabaseClosing();

 private:
  void CloseDataSets();
  Firebird::ITransaction* handle_ = nullptr;  // owned
  TIBDatabase* database_ = nullptr;
  std::vector<TIBQuery*> data_sets_;
};

}  // namespace db
