// The texts the agenda page sends to the browser: the calendar set-up script
// and its event blocks, the patient search table and its DataTables call,
// the appointment details scripts, the doctor picker list and the small
// reply scripts of the booking and paging handlers.
//
// Every fixed piece is written exactly as the page has always sent it. Texts
// that come from the database are escaped here for where they land, with the
// escapers of web/common/escape.h. Codes are integers
// and are written as such. A plain name comes out unchanged.
//
// Pure functions over their arguments: any thread may call them. The page
// handlers read the session's datasets and hand the values over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/state_words.h"
#include "rtl/datetime.h"

namespace agenda {

// ---- calendar (AbreAgenda) ----

// The slot length and event length, in minutes, for a doctor's average
// consultation time: the time itself when it is a positive number, otherwise
// (empty, zero, negative) 30 minutes, so the calendar can still lay out.
inline constexpr int kDefaultSlotMinutes = 30;
int SlotMinutes(bool tempo_medio_null, int tempo_medio);

// $("#nomemed").val("<name>");
std::string DoctorNameScript(std::string_view doctor_name);

// What lines 1 to 68 of the calendar script carry.
struct CalendarHead {
  std::string slot_duration;  // MinparaHora of the slot minutes, e.g. "00:30:00"
  std::string min_time;       // working day start in hh:mm:ss, "" when unknown
  std::string max_time;       // working day end
  std::string doctor_name;    // as read from the database
  std::string default_date;   // "yyyy-mm-dd"
};

// One appointment of the calendar.
struct CalendarEvent {
  int64_t id = 0;                     // CODHORAAGENDAMENTO
  std::string_view title;             // the patient's name, as read from the database
  rtl::TDateTime date = 0;            // the day agenda's date (whole day)
  rtl::TDateTime time = 0;            // HORA (time of day)
  int minutes = kDefaultSlotMinutes;  // event length
};

// Every line is followed by "\r\n" (the last one too).
void AppendCalendarHead(std::string& out, const CalendarHead& head);  // lines 1-68
void AppendEventBlock(std::string& out, const CalendarEvent& event);  // 7 lines
void AppendEventSeparator(std::string& out);                          // ","
void AppendCalendarTail(std::string& out);                            // "]", " });", "    });"

// "yyyy-mm-dd" and "hh:mm:ss" (hours 00-23) of a date-time.
std::string IsoDate(rtl::TDateTime value);
std::string TimeText(rtl::TDateTime value);

// ---- booking (btnjanpac, btnpesqpac, btncadagenda) ----

inline constexpr const char* kPastDateMessage = "Data e hora menor que a atual!!";
inline constexpr const char* kSearchPrompt = "Digite a Pesquisa no espaço acima";
inline constexpr const char* kSearchTooShort = "Digite no minímo 3 caracteres";
inline constexpr const char* kSearchTooShortAlert = "Digite no miníme 3 caracteres";
inline constexpr const char* kSearching = "Pesquisando";
inline constexpr const char* kSearchingDot = "Pesquisando.";
inline constexpr const char* kGridClassScript =
    "$(\"#TBLGRIDPESQPAC\").attr(\"class\",\"table table-striped table-bordered\");";
inline constexpr const char* kShowSearchDialog = "$('#pesqpac').modal('show');";
inline constexpr const char* kShowBookingDialog = "$('#cadagenda').modal('show');";
inline constexpr const char* kMemoResizeScript =
    "$(\"#MEMOOBS\").attr(\"style\",\"resize: none\");";
// The DataTables call for the patient table (225 characters).
extern const char* const kScriptDT;

// AddChangedControl('<id>');
std::string ChangedControlScript(std::string_view element_id);

// The LIKE pattern of a search text whose blanks are already "%": letters a
// to z upper-cased, "%" before and after ("ANA%SIL" -> "%ANA%SIL%").
std::string LikePattern(std::string_view blanks_as_percent);
// The pattern as an SQL string literal: apostrophes, inner ones doubled.
std::string QuotedSql(std::string_view text);

// The patient table: head (216 characters), one row per patient, tail (17).
std::string PatientTableHead();
void AppendPatientRow(std::string& out, int64_t cod, std::string_view nome,
                      std::string_view data_nasc);
std::string PatientTableTail();

// ---- details and doctor picker ----

// What the details dialog shows; texts as read from the database.
struct AppointmentDetails {
  std::string hora;  // "HH:mm"
  std::string data;  // dd/mm/yyyy
  std::string medico;
  std::string paciente;
  std::string convenio;
  std::string tipo;
  std::string valor;  // decimal text with a comma
};
// The fourteen scripts that fill the AG elements and open "jn_mostraagenda".
std::vector<std::string> DetailsScripts(const AppointmentDetails& details);

inline constexpr const char* kShowDoctorPicker = "$('#jn_pesqmedico').modal('show');";

// The doctor picker's list-group.
struct DoctorEntry {
  int64_t cod = 0;
  std::string nome;
};
std::string DoctorList(const std::vector<DoctorEntry>& doctors);
void AppendDoctorEntry(std::string& out, int64_t cod, std::string_view nome);

// ---- the appointment's state ----

// Its codes and words (data/state_words.h): marcada, chegou, atendimento,
// finalizada, faltou, desmarcada; an empty ESTADO is "marcada"; the details
// dialog's "Chegou às 09:55".
using data::IsAppointmentState;
using data::StateCaption;
using data::StateOrBooked;
// marcaEstado(12, "chegou"); the calendar event takes the class
// estado-chegou (a cancelled one leaves the calendar).
std::string StateChangeScript(int64_t id, std::string_view state);
// {"12":"chegou",...}: every event's state, read by the page's script
// (marcaEstados) once the calendar is built. Entries are appended with
// AppendStateEntry.
void AppendStateEntry(std::string& entries, int64_t id, std::string_view state);
std::string CalendarStates(const std::string& entries);

// ---- no doctor in the database ----

inline constexpr const char* kNoDoctorMessage =
    "Nenhum médico cadastrado: cadastre um médico para ver e marcar a agenda.";

}  // namespace agenda
