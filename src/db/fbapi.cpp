// The master interface, per-thread status wrappers and status-to-exception.
#include "db/fbapi.h"

#include <vector>

#include "db/outage.h"

namespace db::fb {

using namespace Firebird;

IMaster* Master() {
  static IMaster* master = fb_get_master_interface();
  return master;
}

IUtil* Util() {
  static IUtil* util = Master()->getUtilInterface();
  return util;
}

IProvider* Provider() {
  // The dispatcher lives as long as the process; it is never released, so
  // no attachment can outlive it during static destruction.
  static IProvider* provider = Master()->getDispatcher();
  return provider;
}

namespace {

// One status object per thread, disposed at thread exit.
struct ThreadStatus {
  ThreadStatus() : status(Master()->getStatus()), wrapper(status) {}
  ~ThreadStatus() { status->dispose(); }
  IStatus* status;
  CheckStatusWrapper wrapper;
};

}  // namespace

CheckStatusWrapper& Status() {
  thread_local ThreadStatus ts;
  ts.wrapper.init();
  return ts.wrapper;
}

void Throw(IStatus* status) {
  char buffer[2048];
  Util()->formatStatus(buffer, sizeof buffer, status);
  std::vector<long> codes;
  const intptr_t* v = status->getErrors();
  int sql_code = 0;
  // Status vector: pairs of (argument kind, value), ending with isc_arg_end.
  while (v && *v != isc_arg_end) {
    const intptr_t kind = v[0];
    if (kind == isc_arg_gds) codes.push_back(static_cast<long>(v[1]));
    if (kind == isc_arg_cstring) {
      v += 3;
    } else {
      v += 2;
    }
  }
  std::string message(buffer);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  for (long code : codes)
    if (code == kIscCancelled)
      message =
          "O banco de dados demorou demais para responder e a operação foi cancelada; o que ela "
          "faria não foi gravado. Tente de novo em instantes.";
  DatabaseError error(message, std::move(codes), sql_code);
  if (error.IsConnectionLost()) NoteConnectionLost(message);
  throw error;
}

void Check(CheckStatusWrapper& status) {
  if (status.getState() & IStatus::STATE_ERRORS) Throw(&status);
}

Cursor::~Cursor() {
  if (rs_) {
    CheckStatusWrapper& st = Status();
    rs_->close(&st);
    if (st.getState() & IStatus::STATE_ERRORS) rs_->release();
  }
}

void Cursor::Close() {
  if (!rs_) return;
  CheckStatusWrapper& st = Status();
  rs_->close(&st);
  if (st.getState() & IStatus::STATE_ERRORS) {
    rs_->release();
    rs_ = nullptr;
    Throw(&st);
  }
  rs_ = nullptr;  // close() released it
}

unsigned BytesPerChar(unsigned char_set) {
  switch (char_set & 0xFF) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
  }
}

}  // namespace db::fb
