// Transactions with the parameters named in their Params lines.
#include "db/transaction.h"

#include <algorithm>

#include "db/database.h"
#include "db/dataset.h"
#include "db/engine_watch.h"
#include "db/fbapi.h"
#include "rtl/strings.h"

namespace db {

namespace {
// What the engine watch names for the transaction's own calls.
const std::string kStart = "(início de transação)";
const std::string kCommit = "(confirmação de transação)";

// The transaction parameters Params may name (one a line, any case).
struct TpbParam {
  const char* name;
  unsigned char code;
};
constexpr TpbParam kTpbParams[] = {
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"nowait", isc_tpb_nowait},
    {"wait", isc_tpb_wait},
    {"concurrency", isc_tpb_concurrency},
    {"consistency", isc_tpb_consistency},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
};
}  // namespace

using namespace Firebird;

TIBTransaction::TIBTransaction(std::string name) : Name(std::move(name)) {}

// A still-active transaction is rolled back. A successful rollback frees the engine object, so
// release is called only when the rollback failed. The queries are then told the transaction
// ended, over a copy of the list, since a query may remove itself while being told.
TIBTransaction::~TIBTransaction() {
  if (handle_) {
    CheckStatusWrapper& st = fb::Status();
    handle_->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS) handle_->release();
    handle_ = nullptr;
  }
  for (TIBQuery* q : std::vector<TIBQuery*>(data_sets_)) q->TransactionEnded();
  if (database_) database_->RemoveTransaction(this);
}

// Moves the registration from the old database to the new one; setting the same database again
// does nothing, and null only unregisters.
void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
  if (database_ == database) return;
  if (database_) database_->RemoveTransaction(this);
  database_ = database;
  if (database_) database_->AddTransaction(this);
}

void TIBTransaction::StartTransaction() {
  if (handle_) throw DataSetError(Name + ": a transação já está ativa");
  if (!database_ || !database_->Connected())
    throw DataSetError(Name + ": o banco de dados não está conectado");
  // Lines are trimmed and lower-cased, empty lines are skipped, and an unknown word throws before
  // any engine call. Example: Read_Committed and nowait give the version byte followed by the two
  // codes. With no words the block holds only the version byte and none is passed, so the engine
  // uses its defaults.
  std::vector<unsigned char> tpb;
  tpb.push_back(isc_tpb_version3);
  for (const std::string& raw : Params.Lines()) {
    const std::string p = rtl::LowerAscii(rtl::Trim(raw));
    if (p.empty()) continue;
    const TpbParam* known = nullptr;
    for (const TpbParam& k : kTpbParams)
      if (p == k.name) known = &k;
    if (!known) throw DataSetError(Name + ": parâmetro de transação desconhecido: " + raw);
    tpb.push_back(known->code);
  }
  CheckStatusWrapper& st = fb::Status();
  ITransaction* t = nullptr;
  {
    EngineCall call(database_->Handle(), kStart);
    t = database_->Handle()->startTransaction(
        &st, tpb.size() > 1 ? static_cast<unsigned>(tpb.size()) : 0,
        tpb.size() > 1 ? tpb.data() : nullptr);
  }
  fb::Check(st);
  handle_ = t;
}

void TIBTransaction::Commit() {
  if (!handle_) throw DataSetError(Name + ": a transação não está ativa");
  CheckStatusWrapper& st = fb::Status();
  {
    EngineCall call(database_ ? database_->Handle() : nullptr, kCommit, Cancel::never);
    handle_->commit(&st);
  }
  fb::Check(st);  // on failure the transaction stays active
  // The handle is dropped only after the commit succeeded; then every registered query is told the
  // transaction ended.
  handle_ = nullptr;
  CloseDataSets();
}

// Commits the work but keeps the transaction active: handle_ stays and the queries are not closed.
// RollbackRetaining below does the same for undoing.
void TIBTransaction::CommitRetaining() {
  if (!handle_) throw DataSetError(Name + ": a transação não está ativa");
  CheckStatusWrapper& st = fb::Status();
  {
    EngineCall call(database_ ? database_->Handle() : nullptr, kCommit, Cancel::never);
    handle_->commitRetaining(&st);
  }
  fb::Check(st);
}

void TIBTransaction::Rollback() {
  if (!handle_) throw DataSetError(Name + ": a transação não está ativa");
  CheckStatusWrapper& st = fb::Status();
  handle_->rollback(&st);
  // Unlike Commit, a failed rollback still ends the transaction here: the engine object is
  // released and the queries are closed, and only then is the error thrown.
  if (st.getState() & IStatus::STATE_ERRORS) {
    handle_->release();
    handle_ = nullptr;
    CloseDataSets();
    fb::Throw(&st);
  }
  handle_ = nullptr;
  CloseDataSets();
}

void TIBTransaction::RollbackRetaining() {
  if (!handle_) throw DataSetError(Name + ": a transação não está ativa");
  CheckStatusWrapper& st = fb::Status();
  handle_->rollbackRetaining(&st);
  fb::Check(st);
}

void TIBTransaction::CloseDataSets() {
  for (TIBQuery* q : std::vector<TIBQuery*>(data_sets_)) q->TransactionEnded();
}

// Rolls back an active transaction when the database closes, as the destructor does; the queries
// are not told here.
void TIBTransaction::DatabaseClosing() {
  if (handle_) {
    CheckStatusWrapper& st = fb::Status();
    handle_->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS) handle_->release();
    handle_ = nullptr;
  }
}

// A query is registered at most once. RemoveDataSet drops it wherever it is and does nothing when
// it is absent.
void TIBTransaction::AddDataSet(TIBQuery* q) {
  if (std::find(data_sets_.begin(), data_sets_.end(), q) == data_sets_.end())
    data_sets_.push_back(q);
}
void TIBTransaction::RemoveDataSet(TIBQuery* q) {
  data_sets_.erase(std::remove(data_sets_.begin(), data_sets_.end(), q), data_sets_.end());
}

}  // namespace db
