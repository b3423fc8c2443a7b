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
}  // namespace

using namespace Firebird;

TIBTransaction::TIBTransaction(std::string name) : Name(std::move(name)) {}

TIBTransaction::~TIBTransaction() {
  if (handle_) {
    CheckStatusWrapper& st = fb::Status();
    handle_->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS) handle_->release();
    handle_ = nullptr;
  }
  for (TIBQuery* q : std::vector<TIBQuery*>(dataSets_)) q->TransactionEnded();
  if (database_) database_->RemoveTransaction(this);
}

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
  std::vector<unsigned char> tpb;
  tpb.push_back(isc_tpb_version3);
  for (const std::string& raw : Params.Lines()) {
    const std::string p = rtl::LowerAscii(rtl::Trim(raw));
    if (p.empty()) continue;
    if (p == "read_committed")
      tpb.push_back(isc_tpb_read_committed);
    else if (p == "rec_version")
      tpb.push_back(isc_tpb_rec_version);
    else if (p == "no_rec_version")
      tpb.push_back(isc_tpb_no_rec_version);
    else if (p == "nowait")
      tpb.push_back(isc_tpb_nowait);
    else if (p == "wait")
      tpb.push_back(isc_tpb_wait);
    else if (p == "concurrency")
      tpb.push_back(isc_tpb_concurrency);
    else if (p == "consistency")
      tpb.push_back(isc_tpb_consistency);
    else if (p == "read")
      tpb.push_back(isc_tpb_read);
    else if (p == "write")
      tpb.push_back(isc_tpb_write);
    else
      throw DataSetError(Name + ": parâmetro de transação desconhecido: " + raw);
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
  handle_ = nullptr;
  CloseDataSets();
}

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
  for (TIBQuery* q : std::vector<TIBQuery*>(dataSets_)) q->TransactionEnded();
}

void TIBTransaction::DatabaseClosing() {
  if (handle_) {
    CheckStatusWrapper& st = fb::Status();
    handle_->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS) handle_->release();
    handle_ = nullptr;
  }
}

void TIBTransaction::AddDataSet(TIBQuery* q) {
  if (std::find(dataSets_.begin(), dataSets_.end(), q) == dataSets_.end()) dataSets_.push_back(q);
}
void TIBTransaction::RemoveDataSet(TIBQuery* q) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), q), dataSets_.end());
}

}  // namespace db
