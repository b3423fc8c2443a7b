/*
 * Checks booking input against the database and makes saves on one doctor's day run one after the
 * other by taking that day's AGENDAMENTO row with an update that changes nothing. GuardedStore
 * runs the sequence. LockDayAgenda retries the update until it succeeds or kLockWait passes, then
 * records a DayHold in a process-wide multimap, so a refused save can tell whether this process
 * holds the row. FindOverlaps lists the nearby live appointments, and AllConfirmed checks them
 * against the codes the browser sent back. Then the caller's store runs and commits, or the
 * transaction rolls back and the confirmation script is returned.
 */
#include "pages/agenda/booking_rules.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "db/database.h"
#include "db/dataset.h"
#include "db/error.h"
#include "db/transaction.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/common/live_agenda.h"
#include "pages/common/working_days.h"
#include "rtl/error.h"
#include "rtl/strings.h"
#include "web/common/escape.h"

namespace agenda {

namespace {

// How long a save waits for another desk's save on the same day agenda.
constexpr auto kLockWait = std::chrono::seconds(5);
// Pause between tries of the row update, so at most about 250 tries fit in kLockWait.
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// The day agendas this process's saves hold now: agenda -> since when, one
// entry per hold (two saves may follow each other on one row).
struct DayHolds {
  std::mutex mutex;
  // A multimap, not a map: two saves of this process may hold the same agenda, and each DayHold
  // removes only its own entry, found by its start time.
  std::multimap<int, std::chrono::steady_clock::time_point> held;  // guarded by mutex
};
DayHolds& Holds() {
  static DayHolds holds;
  return holds;
}

// Seconds the oldest hold of this process on `agenda` has lasted, or -1
// when no save of this process holds it.
long HeldForSeconds(int agenda) {
  DayHolds& holds = Holds();
  std::lock_guard lock(holds.mutex);
  auto [first, last] = holds.held.equal_range(agenda);
  if (first == last) return -1;
  auto oldest = first->second;
  for (auto it = first; it != last; ++it) oldest = std::min(oldest, it->second);
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - oldest)
          .count());
}

// Why a save could not take the day agenda's row within kLockWait.
std::string HeldMessage(int agenda) {
  // The save asking has no hold yet, because a DayHold is made only after the update succeeds. Any
  // hold found therefore belongs to another save of this process, and -1 means none does, hence
  // the other-program text.
  const long seconds = HeldForSeconds(agenda);
  if (seconds < 0)
    return "Este dia do médico está preso por outro programa ligado ao banco de dados (não por "
           "uma recepção desta agenda). Nada foi gravado: tente salvar de novo em instantes; se "
           "continuar, avise o responsável pelo sistema.";
  // A save holds the row for milliseconds: one holding it longer than a
  // save's whole wait is held up inside the database, not booking.
  if (seconds >= std::chrono::duration_cast<std::chrono::seconds>(kLockWait).count())
    return "Este dia do médico está preso há " + std::to_string(seconds) +
           " s por uma operação que ainda espera o banco de dados (não é outra recepção "
           "marcando). Nada foi gravado: tente salvar de novo em instantes; se continuar, avise "
           "o responsável pelo sistema.";
  return "Outra recepção está marcando neste dia do médico agora. Nada foi gravado: tente "
         "salvar de novo.";
}

// Only text that parses as an integer above zero passes; 0, negatives and non-numbers throw, with
// `what` spliced into the message.
int CodeOf(const std::string& text, const char* what) {
  int value = 0;
  if (!rtl::TryStrToInt(text, value) || value <= 0)
    throw rtl::Error(std::string("Código ") + what + " inválido (\"" + text +
                     "\"). Nada foi gravado: escolha o horário na agenda de novo.");
  return value;
}

class Query {
 public:
  Query(db::TIBDatabase& database, db::TIBTransaction& tr, const char* sql) : q_("BookingRule") {
    q_.SetDatabase(&database);
    q_.SetTransaction(&tr);
    q_.SQL.Add(sql);
  }
  db::TIBQuery* operator->() { return &q_; }
  db::TIBQuery& operator*() { return q_; }

 private:
  db::TIBQuery q_;
};

// TDateTime keeps the time of day as a fraction of a day: 10:30 is 0.4375, which gives 37800 s.
// The modulo folds a fraction that rounds up to a whole day back to 0.
int SecondsOfDay(rtl::TDateTime time) {
  const double fraction = time - std::floor(time);
  return static_cast<int>(std::llround(fraction * 86400.0)) % 86400;
}

}  // namespace

DoctorRef RequireDoctor(db::TIBDatabase& database, db::TIBTransaction& tr,
                        const std::string& code_text) {
  DoctorRef d;
  d.code = CodeOf(code_text, "do médico");
  Query q(database, tr, "SELECT TEMPOMEDIO FROM MEDICOS WHERE CODMEDICO = :COD");
  q->ParamByName("COD").SetAsInteger(d.code);
  q->Open();
  if (q->IsEmpty())
    throw rtl::Error("O médico de código " + std::to_string(d.code) +
                     " não existe. Nada foi gravado: escolha o médico e o horário de novo.");
  const db::TField& tempo = q->Fields(0);
  // The null test comes first, so AsInteger is never read from an empty TEMPOMEDIO; SlotMinutes
  // decides the length for that case.
  d.minutes = SlotMinutes(tempo.IsNull(), tempo.IsNull() ? 0 : tempo.AsInteger());
  return d;
}

int FindDayAgenda(db::TIBDatabase& database, db::TIBTransaction& tr, int doctor,
                  rtl::TDateTime day) {
  Query q(database, tr,
          "SELECT CODAGENDAMENTO FROM AGENDAMENTO WHERE CODMEDICO = :MEDICO AND DATA = :DIA");
  q->ParamByName("MEDICO").SetAsInteger(doctor);
  q->ParamByName("DIA").SetAsDate(std::floor(day));
  q->Open();
  return q->IsEmpty() ? 0 : q->Fields(0).AsInteger();
}

PatientRef RequirePatient(db::TIBDatabase& database, db::TIBTransaction& tr,
                          const std::string& code_text) {
  PatientRef p;
  p.code = CodeOf(code_text, "do paciente");
  // LEFT JOIN: a patient with no plan, or whose plan code names no CONVENIOS row, is still found,
  // and gets plan 0 because C.CODCONVENIO is then null.
  Query q(database, tr,
          "SELECT P.CODPACIENTE, C.CODCONVENIO FROM PACIENTES P "
          "LEFT JOIN CONVENIOS C ON C.CODCONVENIO = P.CODCONVENIO WHERE P.CODPACIENTE = :COD");
  q->ParamByName("COD").SetAsInteger(p.code);
  q->Open();
  if (q->IsEmpty())
    throw rtl::Error("O paciente de código " + std::to_string(p.code) +
                     " não existe. Nada foi gravado: pesquise o paciente de novo.");
  db::TField& plan = q->FieldByName("CODCONVENIO");
  p.plan = plan.IsNull() ? 0 : plan.AsInteger();
  return p;
}

bool IsPast(rtl::TDateTime day, rtl::TDateTime time, int slot_minutes, rtl::TDateTime now) {
  // Example: a 10:00 slot of 15 minutes is past only from 10:15 on, so a walk-in at 10:05 can
  // still book it.
  const double when = std::floor(day) + SecondsOfDay(time) / 86400.0;
  return when + slot_minutes / 1440.0 <= now;
}

void RequireNotPast(rtl::TDateTime day, rtl::TDateTime time, int slot_minutes, rtl::TDateTime now) {
  if (IsPast(day, time, slot_minutes, now)) throw rtl::Error(kPastDateMessage);
}

void RequireWorkingTime(db::TIBQuery& conf, rtl::TDateTime time, int slot_minutes) {
  const std::string refused =
      pages::WorkingTimeRefusal(pages::ReadWorkingHours(conf), time, slot_minutes);
  if (!refused.empty()) throw rtl::Error(refused);
}

void RequireFee(const db::TField& fee) {
  if (!fee.IsNull() && fee.AsScaled(2) < 0)
    throw rtl::Error("O valor da consulta não pode ser negativo. Corrija o valor e salve de novo.");
}

DayHold::DayHold(int agenda) : agenda_(agenda), since_(std::chrono::steady_clock::now()) {
  DayHolds& holds = Holds();
  std::lock_guard lock(holds.mutex);
  holds.held.emplace(agenda_, since_);
}

DayHold::~DayHold() {
  DayHolds& holds = Holds();
  std::lock_guard lock(holds.mutex);
  auto [first, last] = holds.held.equal_range(agenda_);
  for (auto it = first; it != last; ++it)
    if (it->second == since_) {
      holds.held.erase(it);
      break;
    }
}

DayHold LockDayAgenda(db::TIBDatabase& database, db::TIBTransaction& tr, int agenda) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    try {
      Query q(database, tr,
              "UPDATE AGENDAMENTO SET CODMEDICO = CODMEDICO WHERE CODAGENDAMENTO = :COD");
      q->ParamByName("COD").SetAsInteger(agenda);
      q->ExecSQL();
      // DayHold cannot be copied, so it is returned as a prvalue and built directly in the
      // caller's object.
      return DayHold(agenda);
    } catch (const db::DatabaseError& e) {
      // Any other database error is rethrown at once. A conflict that lasts past the deadline
      // becomes the receptionist's message instead of the database error.
      if (!e.IsLockConflict() || std::chrono::steady_clock::now() >= deadline) {
        if (e.IsLockConflict()) throw rtl::Error(HeldMessage(agenda));
        throw;
      }
    }
    std::this_thread::sleep_for(kLockRetry);
  }
}

std::vector<Overlap> FindOverlaps(db::TIBDatabase& database, db::TIBTransaction& tr, int agenda,
                                  rtl::TDateTime time, int minutes, int64_t except) {
  // Bounds within the day: a slot near midnight does not wrap around.
  const int start = SecondsOfDay(time);
  const int span = (minutes > 0 ? minutes : kDefaultSlotMinutes) * 60;
  // The bounds exclude the endpoints. With a 15-minute slot at 10:00 (36000 s) the window is
  // 35101..36899, so 09:50 and 10:10 overlap but 09:45 and 10:15 do not. Clamping keeps a slot
  // near midnight within the same day.
  const int low = std::max(0, start - span + 1);
  const int high = std::min(86399, start + span - 1);
  // Rows without a patient and cancelled ones ('desmarcada') are left out; ordering by HORA keeps
  // the warning in time order.
  Query q(database, tr,
          "SELECT H.CODHORAAGENDAMENTO, H.HORA, P.NOME FROM HORASAGENDAMENTO H "
          "LEFT JOIN PACIENTES P ON P.CODPACIENTE = H.CODPACIENTE "
          "WHERE H.CODAGENDAMENTO = :AGENDA AND H.HORA BETWEEN :LOW AND :HIGH "
          "AND H.CODHORAAGENDAMENTO <> :SKIP AND H.CODPACIENTE IS NOT NULL "
          "AND (H.ESTADO IS NULL OR H.ESTADO <> 'desmarcada') ORDER BY H.HORA");
  q->ParamByName("AGENDA").SetAsInteger(agenda);
  q->ParamByName("LOW").SetAsTime(low / 86400.0);
  q->ParamByName("HIGH").SetAsTime(high / 86400.0);
  q->ParamByName("SKIP").SetAsInteger(except);
  q->Open();
  std::vector<Overlap> out;
  for (q->First(); !q->Eof(); q->Next()) {
    Overlap o;
    o.id = q->Fields(0).AsLargeInt();
    o.hora = rtl::FormatDateTime("hh:nn", q->Fields(1).AsDateTime());
    o.paciente = q->Fields(2).AsString();
    out.push_back(std::move(o));
  }
  return out;
}

std::string ConfirmationSubject(rtl::TDateTime day, rtl::TDateTime time, int doctor) {
  return rtl::FormatDateTime("dd/mm/yyyy", day) + " " + rtl::FormatDateTime("hh:nn", time) + " " +
         std::to_string(doctor) + ":";
}

bool AllConfirmed(const std::vector<Overlap>& overlaps, const std::string& subject,
                  const std::string& confirmed) {
  // With no overlap, anything in `confirmed` passes, even text about another slot.
  if (overlaps.empty()) return true;
  if (confirmed.compare(0, subject.size(), subject) != 0) return false;
  // The confirmation must start with this exact subject. Commas on both ends make each code match
  // whole: ",12,15," contains ",15," but not ",5,". An overlap that appeared after the warning,
  // say 21, is missing from the list, so the warning is shown again.
  const std::string list = "," + confirmed.substr(subject.size()) + ",";
  for (const Overlap& o : overlaps)
    if (list.find("," + std::to_string(o.id) + ",") == std::string::npos) return false;
  return true;
}

std::string OverlapWarning(const std::vector<Overlap>& overlaps) {
  std::string out;
  for (std::size_t i = 0; i < overlaps.size(); ++i) {
    // Three overlaps read "A, B e C": ", " goes between items and " e " before the last one.
    if (i > 0) out += i + 1 == overlaps.size() ? " e " : ", ";
    out += overlaps[i].hora + " já tem " + overlaps[i].paciente;
  }
  return out + ". Marcar um encaixe mesmo assim?";
}

std::string OverlapConfirmScript(const std::vector<Overlap>& overlaps, const std::string& subject,
                                 const std::string& button) {
  std::string codes;
  for (const Overlap& o : overlaps) codes += (codes.empty() ? "" : ",") + std::to_string(o.id);
  // Every argument goes through JsEscape, because patient names may hold quotes, as in D'AVILA.
  return "confirmaEncaixe(\"" + web::JsEscape(OverlapWarning(overlaps)) + "\", \"" +
         web::JsEscape(subject + codes) + "\", \"" + web::JsEscape(button) + "\");";
}

std::optional<std::string> GuardedStore(db::TIBDatabase& database, db::TIBTransaction& tr,
                                        const GuardedSlot& slot, const std::string& button,
                                        const std::function<void(bool overbooked)>& store) {
  tr.EnsureActive();
  try {
    const DayHold hold = LockDayAgenda(database, tr, slot.agenda);
    const auto overlaps =
        FindOverlaps(database, tr, slot.agenda, slot.time, slot.doctor.minutes, slot.moving);
    const std::string subject = ConfirmationSubject(slot.day, slot.time, slot.doctor.code);
    if (!AllConfirmed(overlaps, subject, slot.confirmed)) {
      // Rolling back frees the day's row before the receptionist answers, so other desks do not
      // wait on that reply.
      tr.RollbackRetaining();
      return OverlapConfirmScript(overlaps, subject, button);
    }
    store(!overlaps.empty());
    tr.CommitRetaining();
  } catch (...) {
    tr.RollbackRetaining();
    throw;
  }
  // Announced outside the try, so it happens only after a successful commit, and a failure here
  // does not undo what was stored.
  pages::AnnounceDoctorChange(slot.doctor.code);
  return std::nullopt;
}

}  // namespace agenda
