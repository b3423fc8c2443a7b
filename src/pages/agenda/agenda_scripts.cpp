/*
 * Builds the text the agenda page sends to the browser: the calendar script, patient and doctor
 * lists, the details and state scripts, and SQL literals. The calendar is written in order:
 * AppendCalendarHead, then AppendEventBlock per appointment with AppendEventSeparator between
 * blocks, then AppendCalendarTail to close what the head opened. The head interleaves fixed line
 * tables with lines built from its values. Names, titles and states are escaped for where they
 * land: script strings, markup, an onclick attribute or innerHTML. Dates come from a TDateTime's
 * whole days and times from its day fraction.
 */
#include "pages/agenda/agenda_scripts.h"

#include <cmath>

#include "rtl/strings.h"
#include "web/common/escape.h"

namespace agenda {
namespace {

// Every calendar line, the last included, ends in CRLF, so fixed and built lines join the same
// way.
void Line(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n");
}

// Lines 1 to 3 of the calendar script.
constexpr const char* kHeadStart[] = {
    "$(document).ready(function() {",
    "$(\"#calendar\").fullCalendar({",
    "        businessHours: true,",
};

// Lines 5 to 7.
constexpr const char* kAfterSlot[] = {
    "selectable: true,",
    "selectHelper: true,",
    "editable: false, ",
};

// Lines 10 and 11; line 12 carries the doctor's name.
constexpr const char* kCustomButtonStart[] = {
    "customButtons: {",
    "      myCustomButton: {",
};

// Lines 13 to 41.
constexpr const char* kMiddle[] = {
    "          click: function() {",
    "              BTNPESQMEDICO.click();",
    "          }",
    "      }",
    "  },",
    "\t\theader: {",
    "\tleft: \"prev,next today\",",
    "\tcenter: \"myCustomButton\",",
    "\tright: \"agendaDay, agendaWeek, month\"",
    "},",
    "  select: function(start) { ",
    " start = moment(start.format());",
    "       document.getElementById(\"HORAAG\").value = start.format('HH:mm');",
    "       document.getElementById(\"DATAAG\").value = start.format('DD/MM/YYYY');",
    "       AddChangedControl('HORAAG');",
    "       AddChangedControl('DATAAG');",
    "       BTNJANPAC.click();",
    " },",
    " eventRender: function(event, element) { ",
    "   element.bind(\"dblclick\", function() { ",
    "   document.getElementById(\"EDCOD\").value = event.id;",
    "   AddChangedControl('EDCOD');",
    "   BTNMOSTRAAG.click();",
    "   })},",
    "        dayNamesShort: ['Dom', 'Seg', 'Ter', 'Qua', 'Qui', 'Sex', 'Sab'],",
    "        dayNames: ['Domingo', 'Segunda', 'Terça', 'Quarta', 'Quinta', 'Sexta', 'Sábado'],",
    "        monthNames: ['Janeiro', 'Fevereiro', 'Março', 'Abril', 'Maio', 'Junho', 'Julho', "
    "'Agosto', 'Setembro', 'Outubro', 'Novembro', 'Dezembro'],",
    "        monthNamesShort: ['Jan', 'Fev', 'Mar', 'Abr', 'Mai', 'Jun','Jul', 'Ago', 'Set', "
    "'Out', 'Nov', 'Dez'],",
    " allDaySlot: false, ",
};

// Lines 43 to 68.
constexpr const char* kEnd[] = {
    "navLinks: true, ",
    "defaultView: \"agendaDay\",",
    "eventLimit: false,",
    "        buttonText: { today: 'Hoje'}, ",
    "        views: { ",
    "          agendaWeek: { // name of view ",
    "            titleFormat: 'DD/MM', ",
    "            buttonText: 'Semana'",
    "          }, ",
    "          agendaDay: { // name of view ",
    "            titleFormat: 'DD/MM', ",
    "            buttonText: 'Dia'",
    "          }, ",
    "          month: { // name of view ",
    "            titleFormat: 'DD/MM', ",
    "            buttonText: 'Mês'",
    "          }, ",
    "          listWeek: { // name of view ",
    "            titleFormat: 'DD/MM', ",
    "            buttonText: 'Lista'",
    "          } ",
    "        },",
    "        slotLabelFormat: 'HH:mm',",
    "        columnFormat: 'ddd D/M',",
    "         timeFormat: 'H:mm',",
    "events: [",
};

// The tens digit is taken mod 10, so the text is exact only for 0..99: 7 gives "07", 123 gives
// "23".
void Append2(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// Years 0..9999 come out as four digits, so 987 gives "0987"; any other year, negatives included,
// is written by to_string.
void AppendIsoDate(std::string& out, rtl::TDateTime value) {
  int y, m, d;
  rtl::DecodeDate(value, y, m, d);
  if (y >= 0 && y <= 9999) {
    Append2(out, y / 100);
    Append2(out, y % 100);
  } else {
    out += std::to_string(y);
  }
  out.push_back('-');
  Append2(out, m);
  out.push_back('-');
  Append2(out, d);
}

// hh:mm:ss of a number of seconds within a day.
void AppendClock(std::string& out, int64_t seconds) {
  // Hours are not wrapped, so callers pass seconds below 86400; 45296 s gives "12:34:56".
  Append2(out, static_cast<int>(seconds / 3600));
  out.push_back(':');
  Append2(out, static_cast<int>(seconds / 60 % 60));
  out.push_back(':');
  Append2(out, static_cast<int>(seconds % 60));
}

int64_t SecondsOfDay(rtl::TDateTime time) {
  // floor keeps the fraction in [0,1) for negative values too. A fraction of 0.5 gives 43200
  // (12:00:00), and one that rounds up to a whole day is held at 23:59:59 instead of 00:00:00.
  double fraction = time - std::floor(time);
  auto seconds = static_cast<int64_t>(std::llround(fraction * 86400.0));
  return seconds >= 86400 ? 86399 : seconds;
}

}  // namespace

// A null or non-positive average gives kDefaultSlotMinutes, so 0 and -5 both give the default
// while 20 gives 20.
int SlotMinutes(bool tempo_medio_null, int tempo_medio) {
  return (tempo_medio_null || tempo_medio <= 0) ? kDefaultSlotMinutes : tempo_medio;
}

// Escaping keeps quotes or backslashes in the name from ending the string passed to val().
std::string DoctorNameScript(std::string_view doctor_name) {
  std::string out = "$(\"#nomemed\").val(\"";
  out += web::JsEscape(doctor_name);
  out += "\");";
  return out;
}

std::string IsoDate(rtl::TDateTime value) {
  std::string out;
  AppendIsoDate(out, value);
  return out;
}

std::string TimeText(rtl::TDateTime value) {
  std::string out;
  AppendClock(out, SecondsOfDay(value));
  return out;
}

// Slot, time and date values go in unescaped, so callers pass them already formatted; only the
// doctor's name is escaped. The head ends with the events array open.
void AppendCalendarHead(std::string& out, const CalendarHead& head) {
  for (const char* line : kHeadStart) Line(out, line);
  Line(out, "        slotDuration: \"" + head.slot_duration + "\",");
  for (const char* line : kAfterSlot) Line(out, line);
  Line(out, "minTime: \"" + head.min_time + "\", ");
  Line(out, "maxTime: \"" + head.max_time + "\", ");
  for (const char* line : kCustomButtonStart) Line(out, line);
  Line(out, "          text: \"" + web::JsEscape(head.doctor_name) + "\",");
  for (const char* line : kMiddle) Line(out, line);
  Line(out, "defaultDate: \"" + head.default_date + "\",");
  for (const char* line : kEnd) Line(out, line);
}

void AppendEventBlock(std::string& out, const CalendarEvent& event) {
  // A 23:30 start (84600 s) lasting 45 minutes ends at 87300 s, which gives end_days 1 and
  // end_clock 900: the next day at 00:15:00.
  const int64_t start = SecondsOfDay(event.time);
  const int64_t end = start + static_cast<int64_t>(event.minutes) * 60;
  // An appointment that runs past midnight ends on the following day.
  int64_t end_days = end / 86400;
  int64_t end_clock = end % 86400;
  // A negative duration that puts end before midnight borrows a day: -600 s becomes 85800 on the
  // previous day.
  if (end_clock < 0) {
    end_clock += 86400;
    --end_days;
  }
  // The date's whole day anchors both start and end; its time part is replaced by event.time.
  const rtl::TDateTime day = std::floor(event.date);

  Line(out, "\t\t\t{");
  out += "id: ";
  out += std::to_string(event.id);
  Line(out, ",");
  Line(out, "durationEditable :false, ");
  // Escaping keeps quotes in a title inside its string.
  out += "\t\t\t\ttitle: \"";
  web::AppendJsEscaped(out, event.title);
  Line(out, "\",");
  out += "\t\t\t\tstart: \"";
  AppendIsoDate(out, day);
  out.push_back('T');
  AppendClock(out, start);
  Line(out, "\",");
  out += "\t\t\t\tend: \"";
  AppendIsoDate(out, day + static_cast<double>(end_days));
  out.push_back('T');
  AppendClock(out, end_clock);
  Line(out, "\"");
  Line(out, "\t\t\t}");
}

// The caller writes separators between blocks; none follows the last one.
void AppendEventSeparator(std::string& out) {
  Line(out, ",");
}

// Closes the events array, the fullCalendar options call and the ready function opened by the
// head.
void AppendCalendarTail(std::string& out) {
  Line(out, "]");
  Line(out, " });");
  Line(out, "    });");
}

// ---------------------------------------------------------------- booking

const char* const kScriptDT =
    "$('#tab_pac1').DataTable({\"info\" :false,\"pagingType\" : \"simple\",\"showing\":false,"
    "\"aaSorting\": [[1, \"asc\"]],\"searching\":false,\"lengthChange\":false,"
    "\"iDisplayLength\": 7,\"scrollY\": \"250px\",\"scrollCollapse\": true,\"paging\": false});";

// The element id is escaped for the single-quoted string.
std::string ChangedControlScript(std::string_view element_id) {
  std::string out = "AddChangedControl('";
  web::AppendJsEscaped(out, element_id);
  out += "');";
  return out;
}

// Upper-cases the text (ASCII only) and wraps it in %, so "ana" becomes "%ANA%".
std::string LikePattern(std::string_view blanks_as_percent) {
  return "%" + rtl::UpperAscii(blanks_as_percent) + "%";
}

// Each single quote is doubled inside the quotes, so d'agua becomes 'd''agua'.
std::string QuotedSql(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// The id tab_pac1 is the table kScriptDT turns into a DataTable, so the two must match;
// PatientTableTail closes what this opens.
std::string PatientTableHead() {
  return "   <table class=\"table table-striped table-bordered table-hover table-resposive\" "
         "id=\"tab_pac1\"><thead><tr><th width=\"70\" class=\"text-right\">Codigo</th>"
         "<th>Nome</th><th>DataNas</th><th>opcao</th></tr> </thead> <tbody>";
}

// The code is a number, so it goes into cadAgenda's call raw. The name is HtmlEscape'd in its cell
// and given JsInHtmlAttr for the JS string inside the onclick attribute.
void AppendPatientRow(std::string& out, int64_t cod, std::string_view nome,
                      std::string_view data_nasc) {
  const std::string code = std::to_string(cod);
  out += "<tr><td>";
  out += code;
  out += "</td><td>";
  out += web::HtmlEscape(nome);
  out += "</td><td>";
  out += web::HtmlEscape(data_nasc);
  out += "</td><td>";
  out +=
      "<button type=\"button\" data-dismiss=\"modal\" aria-hidden=\"true\" "
      "class=\"btn btn-info btn-sm btn-block\" onclick=\"return cadAgenda(";
  out += code;
  out += ",'";
  out += web::JsInHtmlAttr(nome);
  out += "')\"><i class=\"fa fa-plus\"></i></button>";
  out += "</td></tr>";
}

std::string PatientTableTail() {
  return " </tbody></table>";
}

// ---------------------------------------------------------------- details

std::vector<std::string> DetailsScripts(const AppointmentDetails& d) {
  // Value lines set an element's innerHTML and end without a semicolon. AGNOME gets no
  // AddChangedControl line, and the list ends by showing the details modal.
  auto set = [](const char* id, const std::string& value) {
    return std::string("   document.getElementById(\"") + id + "\").innerHTML =\"" +
           web::JsForInnerHtml(value) + "\"";
  };
  auto changed = [](const char* id) { return std::string("   AddChangedControl('") + id + "');"; };
  return {
      set("AGHORA", d.hora),     changed("AGHORA"),
      set("AGDATA", d.data),     changed("AGDATA"),
      set("AGMEDICO", d.medico), changed("AGMEDICO"),
      set("AGNOME", d.paciente), set("AGCONVENIO", d.convenio),
      changed("AGCONVENIO"),     set("AGTIPO", d.tipo),
      changed("AGTIPO"),         set("AGVALOR", d.valor),
      changed("AGVALOR"),        "$('#jn_mostraagenda').modal('show');",
  };
}

// Only the numeric code goes into setaMedico's call; the name is HTML-escaped for the link text.
void AppendDoctorEntry(std::string& out, int64_t cod, std::string_view nome) {
  out += "<a href=\"#\" class=\"list-group-item\" onclick=\"return setaMedico(";
  out += std::to_string(cod);
  out += ")\">";
  out += "<i class=\"fa fa-user-md fa-fw\"></i> ";
  out += web::HtmlEscape(nome);
  out += "<span class=\"pull-right text-muted small\"><em></em>";
  out += "</span>";
  out += "</a>";
}

std::string DoctorList(const std::vector<DoctorEntry>& doctors) {
  std::string out = "<div class=\"list-group\">";
  for (const auto& d : doctors) AppendDoctorEntry(out, d.cod, d.nome);
  out += "</div>";
  return out;
}

// ---------------------------------------------------------------- states

std::string StateChangeScript(int64_t id, std::string_view state) {
  // Gives, for example, marcaEstado(42, "X"); with the state escaped for the double-quoted string.
  std::string out = "marcaEstado(" + std::to_string(id) + ", \"";
  web::AppendJsEscaped(out, state);
  out += "\");";
  return out;
}

// The first call adds no comma, so (1,"A") then (2,"B") gives "1":"A","2":"B", with the ids quoted
// as object keys.
void AppendStateEntry(std::string& entries, int64_t id, std::string_view state) {
  if (!entries.empty()) entries += ",";
  entries += "\"" + std::to_string(id) + "\":\"";
  web::AppendJsEscaped(entries, state);
  entries += "\"";
}

// Gives {} when no entry was added.
std::string CalendarStates(const std::string& entries) {
  return "{" + entries + "}";
}

}  // namespace agenda
