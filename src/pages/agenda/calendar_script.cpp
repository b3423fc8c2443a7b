// AbreAgenda: one doctor's calendar as a FullCalendar set-up script with the
// doctor's settings and every appointment from fifteen days ago onward, and
// MinparaHora, the slot length text.
#include <string>

#include "pages/common/live_agenda.h"
#include "pages/common/user_session.h"
#include "pages/common/working_days.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/calendar_events.h"
#include "pages/agenda/calendar_place.h"
#include "pages/agenda/uprincipal.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"

namespace {

// Two digits at least; a negative number keeps its sign in front.
std::string TwoDigits(int value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// The time of a settings field in hh:mm:ss, "" when empty.
std::string SettingTime(db::TIBQuery& conf, const char* field) {
  if (!conf.Active() || conf.IsEmpty()) return {};
  db::TField& f = conf.FieldByName(field);
  return f.IsNull() ? std::string() : agenda::TimeText(f.AsDateTime());
}

// Line 42's date: DataAg read as a date; an empty DataAg becomes today.
std::string DefaultDate(TIWUserSession& s) {
  if (s.DataAg.empty()) s.DataAg = rtl::DateToStr(rtl::Date());
  return agenda::IsoDate(rtl::StrToDate(s.DataAg));
}

// After the set-up script: the calendar goes back to where the browser last
// showed it (see calendar_place.h); after an appointment moved to another
// day (`moved_to`, yyyy-mm-dd), to that day in the view the browser showed,
// until the browser reports it is there.
std::string PlaceScript(web::TIWAppForm& page, std::string& moved_to) {
  auto reported = agenda::ParseCalendarPlace(page.Browser().StateOf(agenda::kCalendarPlaceState));
  if (!moved_to.empty() && reported && reported->date == moved_to) moved_to.clear();
  if (moved_to.empty()) return agenda::CalendarPlaceScript(reported);
  return agenda::CalendarPlaceScript(
      agenda::CalendarPlace{reported ? reported->view : "agendaDay", moved_to}, true);
}

}  // namespace

namespace agenda {

void OpenCalendarEvents(db::TIBQuery& q, int doctor) {
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT A.*, H.*, P.nome  FROM agendamento A");
  q.SQL.Add("  JOIN horasagendamento H ON H.codagendamento=A.codagendamento");
  q.SQL.Add("  JOIN pacientes P ON P.codpaciente=H.codpaciente");
  q.SQL.Add("WHERE A.data>=current_date - 15");
  q.SQL.Add("AND A.codmedico=" + rtl::IntToStr(doctor));  // the fixed text splices the code
  q.Open();
  q.First();
}

void AppendCalendarEvents(db::TIBQuery& q, int minutes, std::string& script, std::string& states) {
  if (q.IsEmpty()) return;
  db::TField& id = q.FieldByName("CODHORAAGENDAMENTO");
  db::TField& title = q.FieldByName("NOME");
  db::TField& data = q.FieldByName("DATA");
  db::TField& hora = q.FieldByName("HORA");
  db::TField& estado = q.FieldByName("ESTADO");
  script.reserve(script.size() + static_cast<std::size_t>(q.RecordCount()) * 200);
  while (!q.Eof()) {
    const std::string name = title.AsString();
    CalendarEvent event;
    event.id = id.AsLargeInt();
    event.title = name;
    event.date = data.AsDateTime();
    event.time = hora.IsNull() ? 0.0 : hora.AsDateTime();
    event.minutes = minutes;
    AppendEventBlock(script, event);
    AppendStateEntry(states, event.id, StateOrBooked(estado.AsString()));
    q.Next();
    if (!q.Eof()) AppendEventSeparator(script);
  }
}

}  // namespace agenda

std::string MinparaHora(int Minuto) {
  int h = 0;
  int m = Minuto;
  if (m >= 60) {  // the same as subtracting 60 while m >= 60
    h = m / 60;
    m = m % 60;
  }
  return TwoDigits(h) + ":" + TwoDigits(m) + ":00";
}

void Tfprincipal::AbreAgenda(const std::string& CodMedico) {
  // Only a whole number reaches the statements; anything else ends here,
  // before the page gets any script.
  const int cod = rtl::StrToInt(CodMedico);
  const std::string code = rtl::IntToStr(cod);
  TIWUserSession& s = *UserSession();

  s.QMedAge.Close();
  s.QMedAge.ParamByName("CODMEDICO").SetAsInteger(cod);
  s.QMedAge.Open();

  db::TIBQuery& q = s.QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM MEDICOS");
  q.SQL.Add("WHERE CODMEDICO=" + code);  // the fixed text splices the code
  q.Open();
  const std::string nome = q.FieldByName("NOME").AsString();

  db::TField& tempo = s.QMedAge.FieldByName("TEMPOMEDIO");
  const bool has_doctor = !s.QMedAge.IsEmpty();
  const int minutes =
      agenda::SlotMinutes(!has_doctor || tempo.IsNull(), has_doctor ? tempo.AsInteger() : 0);

  agenda::CalendarHead head;
  head.slot_duration = MinparaHora(minutes);
  head.min_time = SettingTime(s.Qconf, "HORAINICIAL");
  head.max_time = SettingTime(s.Qconf, "HORAFINAL");
  head.doctor_name = nome;
  head.default_date = DefaultDate(s);

  std::string script;
  agenda::AppendCalendarHead(script, head);
  std::string states;  // every event's state, for the page's colours

  // Read before the rows: a change stored meanwhile is announced again.
  const std::uint64_t changes = pages::DoctorChangeCounter(cod);
  agenda::OpenCalendarEvents(q, cod);
  agenda::AppendCalendarEvents(q, minutes, script, states);
  // The rows are in the script now: a doctor's calendar is not kept in the
  // session until its next use of this query (it grows with the agenda).
  q.Close();
  agenda::AppendCalendarTail(script);

  AddToInitProc(agenda::DoctorNameScript(nome));
  AddToInitProc(script);
  // Colours by state (a cancelled one leaves the calendar): the page's
  // script reads them once the calendar is built.
  LBESTADOS->Caption = agenda::CalendarStates(states);
  AddToInitProc(PlaceScript(*this, calendar_moved_to_));
  AddToInitProc(pages::ClosedDaysScript(pages::WorkingDays(s.Qconf)));
  // Other desks' changes of this doctor's appointments reach the open page.
  if (has_doctor) AddToInitProc(pages::ListenToDoctorScript(cod, changes));
}

void Tfprincipal::AbreAgendaSemMedico() {
  TIWUserSession& s = *UserSession();
  agenda::CalendarHead head;
  head.slot_duration = MinparaHora(agenda::kDefaultSlotMinutes);
  head.min_time = SettingTime(s.Qconf, "HORAINICIAL");
  head.max_time = SettingTime(s.Qconf, "HORAFINAL");
  head.default_date = DefaultDate(s);
  std::string script;
  agenda::AppendCalendarHead(script, head);
  agenda::AppendCalendarTail(script);
  AddToInitProc(agenda::DoctorNameScript(""));
  AddToInitProc(script);
  LBESTADOS->Caption = agenda::CalendarStates("");
  AddToInitProc(PlaceScript(*this, calendar_moved_to_));
  AddToInitProc(pages::ClosedDaysScript(pages::WorkingDays(s.Qconf)));
}
