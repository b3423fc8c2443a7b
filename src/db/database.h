// db/database.h: TIBDatabase, one connection (attachment) to a Firebird database.
//
// DatabaseName is a plain file path for the embedded engine (the project's
// FIREBIRD folder sets ServerMode = SuperClassic so several processes can
// share the file) or "host:path" for a server. Params holds "user_name=..."
// and "password=..." lines. The connection character set is always UTF-8 and
// the SQL dialect 3. Open() attaches, Close() rolls back the transactions
// still active on it and detaches; the destructor closes.
//
// The attachment handle is owned here (RAII) and never copied. A database and
// everything opened on it (transactions, queries) belong to one thread at a
// time: a session locks its module for the length of a request.
#pragma once

#include <string>
#include <vector>

#include "db/strings_list.h"

namespace Firebird {
class IAttachment;
}

namespace db {

class TIBTransaction;
class TIBQuery;

class TIBDatabase {
 public:
  explicit TIBDatabase(std::string name = "Db");
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  std::string Name;
  std::string DatabaseName;  // "path" (embedded) or "host:path" (server)
  TStrings Params;           // "user_name=sysdba", "password=...", optional "force_write=0|1"
  bool LoginPrompt = false;  // kept for fidelity: no prompt is ever shown

  void SetDefaultTransaction(TIBTransaction* transaction) { default_transaction_ = transaction; }
  TIBTransaction* DefaultTransaction() const { return default_transaction_; }

  // Attaches. While the database is known to be down (db/outage.h) it fails
  // at once, but for one try per retry interval.
  void Open();
  void Close();
  // Attaches again after the engine reported the attachment gone: once the
  // new attachment is made, the old one's transactions and datasets are
  // closed (their uncommitted work is lost) and it is released. When the
  // attach fails nothing changes.
  void Reconnect();
  // How long an attach to a server may take to connect.
  static constexpr int kConnectTimeoutSeconds = 5;
  bool Connected() const { return attachment_ != nullptr; }
  void SetConnected(bool connected) { connected ? Open() : Close(); }

  // Runs one statement without result (DDL, update) in the given transaction,
  // or in a transaction of its own that is committed at once when null.
  void ExecuteImmediate(const std::string& sql, TIBTransaction* transaction = nullptr);

  // Creates a new database file (UTF-8 default character set, page size 8192)
  // and leaves this object attached to it. Fails when the file exists.
  void CreateDatabase();

  // The raw attachment, for the layer's own classes. Null when closed.
  Firebird::IAttachment* Handle() const { return attachment_; }

  // Registration of the objects working on this connection (used by the
  // transactions and queries themselves).
  void AddTransaction(TIBTransaction* t);
  void RemoveTransaction(TIBTransaction* t);
  void AddDataSet(TIBQuery* q);
  void RemoveDataSet(TIBQuery* q);

 private:
  std::vector<unsigned char> BuildDpb(bool create) const;
  Firebird::IAttachment* Attach() const;  // a new attachment, owned by the caller

  Firebird::IAttachment* attachment_ = nullptr;  // owned; released by Close()
  TIBTransaction* default_transaction_ = nullptr;
  std::vector<TIBTransaction*> transactions_;
  std::vector<TIBQuery*> data_sets_;
};

}  // namespace db
