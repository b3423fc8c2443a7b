// The rules every booking step of the agenda page applies before anything
// is stored, and the double-booking guard of "Salvar".
//
// Checks (each throws rtl::Error with a message for the receptionist):
// codes that come from the browser name a doctor and a patient that exist;
// the date and time chosen are not in the past (the slot in progress may
// still be booked: a walk-in at 10:05 goes into the 10:00 slot) and lie
// within the working hours, on one of the doctor's slots; the fee is empty
// or not negative.
//
// Double booking: LockDayAgenda takes the day agenda's row (AGENDAMENTO) in
// the save's transaction, so two desks saving on the same doctor and day run
// their check-and-store one after the other; FindOverlaps then lists the
// live (not cancelled) appointments of that day agenda whose time overlaps
// the new one. The second desk sees the first one's appointment and is
// warned. The receptionist may confirm an overbooking: the confirmation
// carries the codes of the appointments shown in the warning, and only
// those count as confirmed (one that appeared since warns again).
//
// GuardedStore is that whole sequence for any store of an appointment into a
// day agenda (a booking, a move; a series or a waiting-list booking later):
// lock the day, look for overlaps, ask for confirmation or store, commit or
// roll back, announce.
//
// Functions over the session's connection and transaction handed in; they run
// on the worker thread that holds the session (tests call them directly).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rtl/datetime.h"

namespace db {
class TIBDatabase;
class TIBTransaction;
class TField;
class TIBQuery;
}  // namespace db

namespace agenda {

// A doctor code text that names a MEDICOS row: the code and the slot length
// (SlotMinutes of TEMPOMEDIO); else throws.
struct DoctorRef {
  int code = 0;
  int minutes = 0;
};
DoctorRef RequireDoctor(db::TIBDatabase& database, db::TIBTransaction& tr,
                        const std::string& code_text);

// The day agenda of a doctor and day, 0 when none exists (nothing created).
int FindDayAgenda(db::TIBDatabase& database, db::TIBTransaction& tr, int doctor,
                  rtl::TDateTime day);

// A patient code text that names a PACIENTES row; plan is the patient's
// CODCONVENIO (0 when none).
struct PatientRef {
  int code = 0;
  int plan = 0;
};
PatientRef RequirePatient(db::TIBDatabase& database, db::TIBTransaction& tr,
                          const std::string& code_text);

// Throws the past-date message when day + time lies before now minus the
// slot length (minutes).
void RequireNotPast(rtl::TDateTime day, rtl::TDateTime time, int slot_minutes, rtl::TDateTime now);
bool IsPast(rtl::TDateTime day, rtl::TDateTime time, int slot_minutes, rtl::TDateTime now);

// Throws (pages::WorkingTimeRefusal) when `time` lies outside the settings'
// working hours (`conf`, the session's Qconf: the hours the calendar shows)
// or off the doctor's slots of `slot_minutes` counted from the first hour.
void RequireWorkingTime(db::TIBQuery& conf, rtl::TDateTime time, int slot_minutes);

// Throws when the fee field holds a negative amount (empty is allowed).
void RequireFee(const db::TField& fee);

// Marks a day agenda's row as held by this process's save for as long as it
// lives: kept by the caller until the save's transaction has ended, so a
// save refused on that row can tell who holds it. Any thread.
class DayHold {
 public:
  explicit DayHold(int agenda);
  ~DayHold();
  DayHold(const DayHold&) = delete;
  DayHold& operator=(const DayHold&) = delete;

 private:
  const int agenda_;
  const std::chrono::steady_clock::time_point since_;
};

// Takes the day agenda's row for the transaction (released by its commit or
// rollback); waits up to a few seconds while another desk holds it. The
// hold returned is kept until the transaction has ended. When the row stays
// held, the message says by what: another desk's save under way, a save of
// this server held up in the database for longer than any save takes, or
// another program connected to the database.
[[nodiscard]] DayHold LockDayAgenda(db::TIBDatabase& database, db::TIBTransaction& tr, int agenda);

struct Overlap {
  int64_t id = 0;
  std::string hora;      // "hh:mm"
  std::string paciente;  // the patient's name as stored
};
// Live appointments of day agenda `agenda` starting less than `minutes`
// before or after `time`, except appointment `except` (0: none), by time.
std::vector<Overlap> FindOverlaps(db::TIBDatabase& database, db::TIBTransaction& tr, int agenda,
                                  rtl::TDateTime time, int minutes, int64_t except = 0);

// What a confirmation is about: "dd/mm/yyyy hh:nn doctor:".
std::string ConfirmationSubject(rtl::TDateTime day, rtl::TDateTime time, int doctor);
// True when there is no overlap, or `confirmed` (EDENCAIXE) is about this
// subject and holds every overlap's code ("<subject>12,15").
bool AllConfirmed(const std::vector<Overlap>& overlaps, const std::string& subject,
                  const std::string& confirmed);
// "10:00 já tem MARIA D'AVILA. Marcar um encaixe mesmo assim?" (several:
// "10:00 já tem MARIA D'AVILA e 10:10 já tem JOÃO. Marcar ...").
std::string OverlapWarning(const std::vector<Overlap>& overlaps);
// The browser call that asks for the confirmation and, when given, puts the
// subject and codes into EDENCAIXE and clicks `button` again.
std::string OverlapConfirmScript(const std::vector<Overlap>& overlaps, const std::string& subject,
                                 const std::string& button);

// A store of one appointment at `time` on day agenda `agenda` (the doctor's
// day `day`); `moving` is the appointment that moves (0: a new one), whose own
// time does not count as an overlap; `confirmed` is what EDENCAIXE holds.
struct GuardedSlot {
  int agenda = 0;
  rtl::TDateTime day = 0;
  rtl::TDateTime time = 0;
  DoctorRef doctor;
  int64_t moving = 0;
  std::string confirmed;
};
// In `tr` (made active here): locks the day agenda, finds the overlaps; when
// each is confirmed, calls store(overbooked), commits (retaining) and
// announces the doctor's change, returning nothing. When an overlap is not
// confirmed, rolls back (retaining) and returns the script asking for the
// confirmation, which clicks `button` again. Any failure rolls back and
// rethrows.
std::optional<std::string> GuardedStore(db::TIBDatabase& database, db::TIBTransaction& tr,
                                        const GuardedSlot& slot, const std::string& button,
                                        const std::function<void(bool overbooked)>& store);

}  // namespace agenda
