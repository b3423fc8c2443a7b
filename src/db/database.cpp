// Attaching to and detaching from a Firebird database.
#include "db/database.h"

#include <algorithm>

#include "db/dataset.h"
#include "db/engine_watch.h"
#include "db/fbapi.h"
#include "db/outage.h"
#include "db/transaction.h"

namespace db {

using namespace Firebird;

TIBDatabase::TIBDatabase(std::string name) : Name(std::move(name)) {}

TIBDatabase::~TIBDatabase() {
  try {
    Close();
  } catch (...) {
    // A failing detach at destruction has nobody to report to; the
    // attachment handle is released regardless.
  }
  for (TIBQuery* q : std::vector<TIBQuery*>(data_sets_)) q->SetDatabase(nullptr);
  for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_))
    t->SetDefaultDatabase(nullptr);
}

std::vector<unsigned char> TIBDatabase::BuildDpb(bool create) const {
  CheckStatusWrapper& st = fb::Status();
  IXpbBuilder* dpb = fb::Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  fb::Check(st);
  // IXpbBuilder is disposable, not reference counted.
  struct Dispose {
    IXpbBuilder* b;
    ~Dispose() { b->dispose(); }
  } dispose{dpb};
  CheckStatusWrapper& s = fb::Status();
  const std::string user = Params.Values("user_name");
  const std::string password = Params.Values("password");
  if (!user.empty()) dpb->insertString(&s, isc_dpb_user_name, user.c_str());
  if (!password.empty()) dpb->insertString(&s, isc_dpb_password, password.c_str());
  dpb->insertString(&s, isc_dpb_lc_ctype, "UTF8");
  const std::string force_write = Params.Values("force_write");
  if (!force_write.empty()) dpb->insertInt(&s, isc_dpb_force_write, force_write == "0" ? 0 : 1);
  // A server that does not answer (network lost) fails the attach within
  // seconds instead of the client library's minutes; the embedded engine
  // ignores it.
  dpb->insertInt(&s, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
  if (create) {
    dpb->insertInt(&s, isc_dpb_page_size, 8192);
    dpb->insertString(&s, isc_dpb_set_db_charset, "UTF8");
    dpb->insertInt(&s, isc_dpb_sql_dialect, 3);
  }
  fb::Check(s);
  CheckStatusWrapper& s2 = fb::Status();
  const unsigned char* buf = dpb->getBuffer(&s2);
  const unsigned len = dpb->getBufferLength(&s2);
  fb::Check(s2);
  return std::vector<unsigned char>(buf, buf + len);
}

void TIBDatabase::Open() {
  if (attachment_) return;
  attachment_ = Attach();
}

IAttachment* TIBDatabase::Attach() const {
  if (DatabaseName.empty())
    throw DataSetError(Name + ": o nome do banco de dados não foi informado");
  // A database known to be down is tried once per retry interval, not by
  // every request: the others are answered at once.
  if (!MayTryAttach())
    throw DatabaseError("banco de dados indisponível (a última tentativa de conexão falhou)",
                        {kIscUnavailable});
  const std::vector<unsigned char> dpb = BuildDpb(false);
  CheckStatusWrapper& st = fb::Status();
  IAttachment* att;
  {
    // Watched as every call into the engine is: an engine that keeps the
    // attach waiting gets the request answered without it.
    static const std::string kAttach = "(conexão ao banco de dados)";
    EngineCall call(nullptr, kAttach, Cancel::impossible);
    att = fb::Provider()->attachDatabase(&st, DatabaseName.c_str(),
                                         static_cast<unsigned>(dpb.size()), dpb.data());
  }
  fb::Check(st);
  NoteConnected();
  return att;
}

void TIBDatabase::Reconnect() {
  // The new attachment first: while the database stays down nothing here
  // changes, and the datasets keep what the session had under way.
  IAttachment* fresh = Attach();
  if (attachment_) {
    for (TIBQuery* q : std::vector<TIBQuery*>(data_sets_)) q->DatabaseClosing();
    for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_)) t->DatabaseClosing();
    // The old attachment is gone on the engine's side: detach may fail, and
    // the handle is released either way.
    CheckStatusWrapper& st = fb::Status();
    attachment_->detach(&st);
    if (st.getState() & IStatus::STATE_ERRORS) attachment_->release();
  }
  attachment_ = fresh;
}

void TIBDatabase::CreateDatabase() {
  if (attachment_) throw DataSetError(Name + ": já está conectado");
  const std::vector<unsigned char> dpb = BuildDpb(true);
  CheckStatusWrapper& st = fb::Status();
  IAttachment* att = fb::Provider()->createDatabase(&st, DatabaseName.c_str(),
                                                    static_cast<unsigned>(dpb.size()), dpb.data());
  fb::Check(st);
  attachment_ = att;
}

void TIBDatabase::Close() {
  if (!attachment_) return;
  for (TIBQuery* q : std::vector<TIBQuery*>(data_sets_)) q->DatabaseClosing();
  for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_)) t->DatabaseClosing();
  IAttachment* att = attachment_;
  attachment_ = nullptr;
  CheckStatusWrapper& st = fb::Status();
  att->detach(&st);
  if (st.getState() & IStatus::STATE_ERRORS) {
    att->release();
    fb::Throw(&st);
  }
}

void TIBDatabase::ExecuteImmediate(const std::string& sql, TIBTransaction* transaction) {
  if (!attachment_) throw DataSetError(Name + ": o banco de dados não está conectado");
  if (transaction) {
    transaction->EnsureActive();
    CheckStatusWrapper& st = fb::Status();
    {
      EngineCall call(attachment_, sql);
      attachment_->execute(&st, transaction->Handle(), static_cast<unsigned>(sql.size()),
                           sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    }
    fb::Check(st);
    return;
  }
  CheckStatusWrapper& st = fb::Status();
  ITransaction* tra = attachment_->startTransaction(&st, 0, nullptr);
  fb::Check(st);
  CheckStatusWrapper& s2 = fb::Status();
  {
    EngineCall call(attachment_, sql);
    attachment_->execute(&s2, tra, static_cast<unsigned>(sql.size()), sql.c_str(), 3, nullptr,
                         nullptr, nullptr, nullptr);
  }
  if (s2.getState() & IStatus::STATE_ERRORS) {
    // Keep the statement's error: roll back with a status of our own.
    IStatus* keep = fb::Master()->getStatus();
    keep->setErrors(s2.getErrors());
    CheckStatusWrapper& s3 = fb::Status();
    tra->rollback(&s3);
    if (s3.getState() & IStatus::STATE_ERRORS) tra->release();
    try {
      fb::Throw(keep);
    } catch (...) {
      keep->dispose();
      throw;
    }
  }
  CheckStatusWrapper& s4 = fb::Status();
  tra->commit(&s4);
  if (s4.getState() & IStatus::STATE_ERRORS) {
    tra->release();
    fb::Throw(&s4);
  }
}

void TIBDatabase::AddTransaction(TIBTransaction* t) {
  if (std::find(transactions_.begin(), transactions_.end(), t) == transactions_.end())
    transactions_.push_back(t);
}
void TIBDatabase::RemoveTransaction(TIBTransaction* t) {
  transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t),
                      transactions_.end());
  if (default_transaction_ == t) default_transaction_ = nullptr;
}
void TIBDatabase::AddDataSet(TIBQuery* q) {
  if (std::find(data_sets_.begin(), data_sets_.end(), q) == data_sets_.end())
    data_sets_.push_back(q);
}
void TIBDatabase::RemoveDataSet(TIBQuery* q) {
  data_sets_.erase(std::remove(data_sets_.begin(), data_sets_.end(), q), data_sets_.end());
}

}  // namespace db
