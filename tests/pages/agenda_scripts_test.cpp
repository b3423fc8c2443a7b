// The agenda page's script and HTML builders against the texts the browser
// has always received: every fixed piece and its length in characters.
#include "pages/agenda/agenda_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/agenda/uprincipal.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"
#include "appointment_sample.h"
#include "script_lines.h"

namespace {

using agenda_test::ScriptLines;

// Counts characters rather than bytes through rtl::Utf8Length, so a letter such as Ô or ç counts
// once; every expected length in this file is a count of characters, and a tab counts as one.
std::size_t Chars(const std::string& text) {
  return rtl::Utf8Length(text);
}

// Line number, text before the value, text after it, and their lengths.
struct HeadLine {
  // Position of the line, from 1, among the lines ScriptLines splits out; ValueOfLine uses it to
  // find the head field that goes between before and after.
  int number;
  const char* before;
  const char* after;
  // Both lengths are checked against Chars of the texts above, so a change to a fixed piece must
  // change its count as well.
  std::size_t before_length;
  std::size_t after_length;
};

// One entry for each of the 68 lines of the calendar head, in order. Only entries 4, 8, 9, 12 and
// 42 have a non-empty after, because those are the lines that carry a value from CalendarHead;
// every other line is fixed text with an empty value.
const HeadLine kHeadLines[] = {
    {1, "$(document).ready(function() {", "", 30, 0},
    {2, "$(\"#calendar\").fullCalendar({", "", 29, 0},
    {3, "        businessHours: true,", "", 28, 0},
    {4, "        slotDuration: \"", "\",", 23, 2},
    {5, "selectable: true,", "", 17, 0},
    {6, "selectHelper: true,", "", 19, 0},
    {7, "editable: false, ", "", 17, 0},
    {8, "minTime: \"", "\", ", 10, 3},
    {9, "maxTime: \"", "\", ", 10, 3},
    {10, "customButtons: {", "", 16, 0},
    {11, "      myCustomButton: {", "", 23, 0},
    {12, "          text: \"", "\",", 17, 2},
    {13, "          click: function() {", "", 29, 0},
    {14, "              BTNPESQMEDICO.click();", "", 36, 0},
    {15, "          }", "", 11, 0},
    {16, "      }", "", 7, 0},
    {17, "  },", "", 4, 0},
    {18, "\t\theader: {", "", 11, 0},
    {19, "\tleft: \"prev,next today\",", "", 25, 0},
    {20, "\tcenter: \"myCustomButton\",", "", 26, 0},
    {21, "\tright: \"agendaDay, agendaWeek, month\"", "", 38, 0},
    {22, "},", "", 2, 0},
    {23, "  select: function(start) { ", "", 28, 0},
    {24, " start = moment(start.format());", "", 32, 0},
    {25, "       document.getElementById(\"HORAAG\").value = start.format('HH:mm');", "", 71, 0},
    {26, "       document.getElementById(\"DATAAG\").value = start.format('DD/MM/YYYY');", "", 76,
     0},
    {27, "       AddChangedControl('HORAAG');", "", 35, 0},
    {28, "       AddChangedControl('DATAAG');", "", 35, 0},
    {29, "       BTNJANPAC.click();", "", 25, 0},
    {30, " },", "", 3, 0},
    {31, " eventRender: function(event, element) { ", "", 41, 0},
    {32, "   element.bind(\"dblclick\", function() { ", "", 41, 0},
    {33, "   document.getElementById(\"EDCOD\").value = event.id;", "", 53, 0},
    {34, "   AddChangedControl('EDCOD');", "", 30, 0},
    {35, "   BTNMOSTRAAG.click();", "", 23, 0},
    {36, "   })},", "", 7, 0},
    {37, "        dayNamesShort: ['Dom', 'Seg', 'Ter', 'Qua', 'Qui', 'Sex', 'Sab'],", "", 73, 0},
    {38,
     "        dayNames: ['Domingo', 'Segunda', 'Terça', 'Quarta', 'Quinta', 'Sexta', 'Sábado'],",
     "", 89, 0},
    {39,
     "        monthNames: ['Janeiro', 'Fevereiro', 'Março', 'Abril', 'Maio', 'Junho', 'Julho', "
     "'Agosto', 'Setembro', 'Outubro', 'Novembro', 'Dezembro'],",
     "", 146, 0},
    {40,
     "        monthNamesShort: ['Jan', 'Fev', 'Mar', 'Abr', 'Mai', 'Jun','Jul', 'Ago', 'Set', "
     "'Out', 'Nov', 'Dez'],",
     "", 109, 0},
    {41, " allDaySlot: false, ", "", 20, 0},
    {42, "defaultDate: \"", "\",", 14, 2},
    {43, "navLinks: true, ", "", 16, 0},
    {44, "defaultView: \"agendaDay\",", "", 25, 0},
    {45, "eventLimit: false,", "", 18, 0},
    {46, "        buttonText: { today: 'Hoje'}, ", "", 38, 0},
    {47, "        views: { ", "", 17, 0},
    {48, "          agendaWeek: { // name of view ", "", 40, 0},
    {49, "            titleFormat: 'DD/MM', ", "", 34, 0},
    {50, "            buttonText: 'Semana'", "", 32, 0},
    {51, "          }, ", "", 13, 0},
    {52, "          agendaDay: { // name of view ", "", 39, 0},
    {53, "            titleFormat: 'DD/MM', ", "", 34, 0},
    {54, "            buttonText: 'Dia'", "", 29, 0},
    {55, "          }, ", "", 13, 0},
    {56, "          month: { // name of view ", "", 35, 0},
    {57, "            titleFormat: 'DD/MM', ", "", 34, 0},
    {58, "            buttonText: 'Mês'", "", 29, 0},
    {59, "          }, ", "", 13, 0},
    {60, "          listWeek: { // name of view ", "", 38, 0},
    {61, "            titleFormat: 'DD/MM', ", "", 34, 0},
    {62, "            buttonText: 'Lista'", "", 31, 0},
    {63, "          } ", "", 12, 0},
    {64, "        },", "", 10, 0},
    {65, "        slotLabelFormat: 'HH:mm',", "", 33, 0},
    {66, "        columnFormat: 'ddd D/M',", "", 32, 0},
    {67, "         timeFormat: 'H:mm',", "", 28, 0},
    {68, "events: [", "", 9, 0},
};

// Fills the five fields that ValueOfLine reads. The doctor name has no quote, apostrophe or angle
// bracket, so it reaches the head unescaped and can be compared directly.
agenda::CalendarHead SampleHead() {
  agenda::CalendarHead head;
  head.slot_duration = "00:30:00";
  head.min_time = "08:00:00";
  head.max_time = "18:00:00";
  head.doctor_name = "DR. ANTÔNIO TESTE";
  head.default_date = "2018-11-22";
  return head;
}

// The head field written on a given line. Any other line gives "", so before + value + after is
// then just the fixed line.
std::string ValueOfLine(int number, const agenda::CalendarHead& head) {
  switch (number) {
    case 4: return head.slot_duration;
    case 8: return head.min_time;
    case 9: return head.max_time;
    case 12: return head.doctor_name;
    case 42: return head.default_date;
    default: return {};
  }
}

TEST(AgendaCalendarScript, Lines1To68AreExactWithTheirLengths) {
  const agenda::CalendarHead head = SampleHead();
  std::string text;
  agenda::AppendCalendarHead(text, head);
  const std::vector<std::string> lines = ScriptLines(text);
  // ASSERT rather than EXPECT, because the loop below reads lines[number - 1] and would read past
  // the end of a shorter split.
  ASSERT_EQ(lines.size(), 68u);
  for (const HeadLine& expected : kHeadLines) {
    // Adds the line number to every failure message inside this iteration.
    SCOPED_TRACE("line " + std::to_string(expected.number));
    EXPECT_EQ(Chars(expected.before), expected.before_length);
    EXPECT_EQ(Chars(expected.after), expected.after_length);
    const std::string value = ValueOfLine(expected.number, head);
    EXPECT_EQ(lines[expected.number - 1], expected.before + value + expected.after);
  }
}

TEST(AgendaCalendarScript, DoctorNameIsAJavaScriptStringInLine12AndTheNameLine) {
  agenda::CalendarHead head = SampleHead();
  head.doctor_name = "DRA. O'BRIEN \"X\" </script>\\";
  std::string text;
  agenda::AppendCalendarHead(text, head);
  const std::vector<std::string> lines = ScriptLines(text);
  EXPECT_EQ(lines[11], "          text: \"DRA. O\\'BRIEN \\\"X\\\" \\u003C/script\\u003E\\\\\",");
  EXPECT_EQ(agenda::DoctorNameScript("DR. ANTÔNIO TESTE"),
            "$(\"#nomemed\").val(\"DR. ANTÔNIO TESTE\");");
  // With an empty name, the script is only the fixed text: the 19 characters of
  // `$("#nomemed").val("` and the 3 of `");`.
  EXPECT_EQ(Chars(agenda::DoctorNameScript("")), 19u + 3u);
  // DoctorNameScript escapes in the same way: A"B becomes A\"B inside the val() string.
  EXPECT_EQ(agenda::DoctorNameScript("A\"B"), "$(\"#nomemed\").val(\"A\\\"B\");");
}

// The lines of the event block of an appointment of `title` on the day
// `date` at the time of day `time`, `minutes` long.
std::vector<std::string> EventLines(int64_t id, std::string_view title, rtl::TDateTime date,
                                    rtl::TDateTime time,
                                    int minutes = agenda::kDefaultSlotMinutes) {
  // Builds a CalendarEvent from the arguments, appends its block to an empty string and splits it
  // into lines, so tests compare whole lines. When no length is given, minutes is
  // kDefaultSlotMinutes.
  agenda::CalendarEvent event;
  event.id = id;
  event.title = title;
  event.date = date;
  event.time = time;
  event.minutes = minutes;
  std::string text;
  agenda::AppendEventBlock(text, event);
  return ScriptLines(text);
}

// The reference block has seven lines. The id is unquoted, and start and end are ISO local
// date-times. End is start plus the length: 09:30 plus 30 minutes gives 10:00 on the same day.
TEST(AgendaCalendarScript, EventBlockOfTheExampleAppointment) {
  const std::vector<std::string> lines = EventLines(
      1234, "ANA DA SILVA", rtl::EncodeDate(2018, 11, 22), rtl::EncodeTime(9, 30, 0), 30);
  const std::vector<std::string> expected = {
      "\t\t\t{",
      "id: 1234,",
      "durationEditable :false, ",
      "\t\t\t\ttitle: \"ANA DA SILVA\",",
      "\t\t\t\tstart: \"2018-11-22T09:30:00\",",
      "\t\t\t\tend: \"2018-11-22T10:00:00\"",
      "\t\t\t}",
  };
  EXPECT_EQ(lines, expected);
  // The fixed prefixes: three tabs and a brace make 4 characters; four tabs plus `title: "` make 4
  // + 8 = 12, and likewise for start; four tabs plus `end: "` make 10.
  EXPECT_EQ(Chars("\t\t\t{"), 4u);
  EXPECT_EQ(Chars("durationEditable :false, "), 25u);
  EXPECT_EQ(Chars("\t\t\t\ttitle: \""), 12u);
  EXPECT_EQ(Chars("\t\t\t\tstart: \""), 12u);
  EXPECT_EQ(Chars("\t\t\t\tend: \""), 10u);
}

// End comes from the date plus the time plus the length, not from the time of day alone. So 23:45
// plus 30 minutes rolls over to 00:15 on the 23rd. And 23:30 plus 30 minutes is written as
// T00:00:00 of the next day.
TEST(AgendaCalendarScript, EventEndsAfterItsLengthAndPastMidnightOnTheNextDay) {
  struct Case {
    int hour, minute, minutes;
    const char* start;
    const char* end;
  } cases[] = {
      {14, 0, 20, "2018-11-22T14:00:00", "2018-11-22T14:20:00"},
      {17, 45, 45, "2018-11-22T17:45:00", "2018-11-22T18:30:00"},
      {23, 45, 30, "2018-11-22T23:45:00", "2018-11-23T00:15:00"},
      {23, 30, 30, "2018-11-22T23:30:00", "2018-11-23T00:00:00"},
      {0, 0, 90, "2018-11-22T00:00:00", "2018-11-22T01:30:00"},
  };
  // Each case runs on 22/11/2018 with id 1 and title X; only the time and the length vary.
  for (const Case& c : cases) {
    const std::vector<std::string> lines = EventLines(
        1, "X", rtl::EncodeDate(2018, 11, 22), rtl::EncodeTime(c.hour, c.minute, 0), c.minutes);
    // ASSERT first, because lines[4] (start) and lines[5] (end) are read next.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], std::string("\t\t\t\tstart: \"") + c.start + "\",");
    EXPECT_EQ(lines[5], std::string("\t\t\t\tend: \"") + c.end + "\"");
  }
  // Month and year boundaries.
  EXPECT_EQ(EventLines(0, "X", rtl::EncodeDate(2018, 12, 31), rtl::EncodeTime(23, 50, 0), 20)[5],
            "\t\t\t\tend: \"2019-01-01T00:10:00\"");
}

TEST(AgendaCalendarScript, EventTitleIsEscapedForItsJavaScriptString) {
  EXPECT_EQ(EventLines(7, "O'Brien <b>\"x\"</b>", rtl::EncodeDate(2018, 11, 22),
                       rtl::EncodeTime(9, 0, 0))[3],
            "\t\t\t\ttitle: \"O\\'Brien \\u003Cb\\u003E\\\"x\\\"\\u003C/b\\u003E\",");
}

// AppendEventSeparator writes a lone comma line between two events. The tail then closes, in
// order, the events array, the fullCalendar call and the document-ready function.
TEST(AgendaCalendarScript, SeparatorAndClosingLines) {
  std::string text;
  agenda::AppendEventSeparator(text);
  agenda::AppendCalendarTail(text);
  const std::vector<std::string> expected = {",", "]", " });", "    });"};
  EXPECT_EQ(ScriptLines(text), expected);
  EXPECT_EQ(Chars(" });"), 4u);
  EXPECT_EQ(Chars("    });"), 7u);
}

// MinparaHora writes a count of minutes as hours:minutes:00, each part with at least two digits.
// Hours do not wrap at 24, so 125 gives 02:05:00 and 6000 gives 100:00:00.
TEST(AgendaMinparaHora, Examples) {
  const std::pair<int, const char*> cases[] = {
      {30, "00:30:00"},  {45, "00:45:00"}, {60, "01:00:00"},    {90, "01:30:00"},
      {125, "02:05:00"}, {0, "00:00:00"},  {6000, "100:00:00"}, {-5, "00:-05:00"},
      {59, "00:59:00"},  {20, "00:20:00"}, {1439, "23:59:00"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(MinparaHora(minutes), text) << minutes;
}

// The slot length keeps a positive stored value, even 1, when the first argument is false. It
// falls back to 30 when the first argument is true with 0, or when the value is 0 or negative. The
// fallback then formats as 00:30:00.
TEST(AgendaMinparaHora, SlotLengthFallsBackTo30MinutesForEmptyZeroOrNegative) {
  EXPECT_EQ(agenda::SlotMinutes(false, 20), 20);
  EXPECT_EQ(agenda::SlotMinutes(false, 1), 1);
  EXPECT_EQ(agenda::SlotMinutes(true, 0), 30);
  EXPECT_EQ(agenda::SlotMinutes(false, 0), 30);
  EXPECT_EQ(agenda::SlotMinutes(false, -5), 30);
  EXPECT_EQ(MinparaHora(agenda::SlotMinutes(true, 0)), "00:30:00");
}

// IsoDate pads month and day to two digits (5 January gives 2018-01-05). TimeText pads hours,
// minutes and seconds, the forms the head uses for defaultDate, minTime and maxTime.
TEST(AgendaDateTexts, IsoDateAndTime) {
  EXPECT_EQ(agenda::IsoDate(rtl::EncodeDate(2018, 1, 5)), "2018-01-05");
  EXPECT_EQ(agenda::TimeText(rtl::EncodeTime(8, 0, 0)), "08:00:00");
  EXPECT_EQ(agenda::TimeText(rtl::EncodeTime(23, 59, 59)), "23:59:59");
}

// ------------------------------------------------------------------ booking

TEST(AgendaPatientTable, HeadAndTailAreExact) {
  // The head opens the patient table with id tab_pac1 and its four-column header row, then opens
  // the tbody that rows are appended to; 216 characters in all.
  const std::string head = agenda::PatientTableHead();
  EXPECT_EQ(
      head,
      "   <table class=\"table table-striped table-bordered table-hover table-resposive\" "
      "id=\"tab_pac1\"><thead><tr><th width=\"70\" class=\"text-right\">Codigo</th><th>Nome</th>"
      "<th>DataNas</th><th>opcao</th></tr> </thead> <tbody>");
  EXPECT_EQ(Chars(head), 216u);
  EXPECT_EQ(agenda::PatientTableTail(), " </tbody></table>");
  EXPECT_EQ(Chars(agenda::PatientTableTail()), 17u);
}

TEST(AgendaPatientTable, RowsAreExactForPlainNames) {
  // Each row ends with a button whose onclick calls cadAgenda(code,'name'). button_start and
  // button_end are the fixed text around code + ",'" + name.
  const std::string button_start =
      "<button type=\"button\" data-dismiss=\"modal\" aria-hidden=\"true\" "
      "class=\"btn btn-info btn-sm btn-block\" onclick=\"return cadAgenda(";
  const std::string button_end = "')\"><i class=\"fa fa-plus\"></i></button>";
  EXPECT_EQ(Chars(button_start), 126u);
  EXPECT_EQ(Chars(button_end), 39u);
  struct Case {
    int cod;
    const char* nome;
    const char* nasc;
  } cases[] = {
      {1, "MARIA DA SILVA", "10/05/1980"},
      {22, "JOÃO DA SILVA", ""},
      {333, "ANA SOUZA", "01/01/2001"},
  };
  // For plain names the name appears unchanged in both the cell and the call. An empty birth date
  // gives an empty cell, with no placeholder.
  for (const Case& c : cases) {
    std::string row;
    agenda::AppendPatientRow(row, c.cod, c.nome, c.nasc);
    const std::string code = std::to_string(c.cod);
    EXPECT_EQ(row, "<tr><td>" + code + "</td><td>" + c.nome + "</td><td>" + c.nasc + "</td><td>" +
                       button_start + code + ",'" + c.nome + button_end + "</td></tr>");
  }
}

TEST(AgendaPatientTable, NamesAreEscapedForTheCellAndForTheCadAgendaCall) {
  std::string row;
  agenda::AppendPatientRow(row, 5, "O'Brien <b>\"x\"</b>", "");
  EXPECT_NE(row.find("<td>O&#39;Brien &lt;b&gt;&quot;x&quot;&lt;/b&gt;</td>"), std::string::npos)
      << row;
  // JavaScript escapes inside the HTML attribute, HTML-escaped once more.
  EXPECT_NE(
      row.find("cadAgenda(5,'O\\&#39;Brien \\u003Cb\\u003E\\&quot;x\\&quot;\\u003C/b\\u003E')"),
      std::string::npos)
      << row;
  EXPECT_EQ(row.find("<b>"), std::string::npos);
}

// The script turns tab_pac1 into a DataTable sorted by column index 1 (the name) ascending.
// Search, info, length change and paging are off, and the table scrolls within 250px. The text is
// compared whole and by its length of 225.
TEST(AgendaPatientSearch, ScriptDTIsExact) {
  const std::string expected =
      "$('#tab_pac1').DataTable({\"info\" :false,\"pagingType\" : \"simple\",\"showing\":false,"
      "\"aaSorting\": [[1, "
      "\"asc\"]],\"searching\":false,\"lengthChange\":false,\"iDisplayLength\": 7,"
      "\"scrollY\": \"250px\",\"scrollCollapse\": true,\"paging\": false});";
  EXPECT_EQ(std::string(agenda::kScriptDT), expected);
  EXPECT_EQ(Chars(agenda::kScriptDT), 225u);
}

// LikePattern wraps the text in % and upper-cases only a to z, so ã stays as it is. A % inside the
// text is kept and also matches anything in a LIKE. Apostrophes are left to QuotedSql, which
// doubles each one and adds the outer quotes: two apostrophes become six.
TEST(AgendaPatientSearch, PatternAndItsQuotedForm) {
  EXPECT_EQ(agenda::LikePattern("ana%sil"), "%ANA%SIL%");
  EXPECT_EQ(agenda::LikePattern("d'avila"), "%D'AVILA%");
  EXPECT_EQ(agenda::LikePattern("joão"), "%JOãO%");  // only a to z change
  EXPECT_EQ(agenda::LikePattern(""), "%%");
  EXPECT_EQ(agenda::QuotedSql("%D'AVILA%"), "'%D''AVILA%'");
  EXPECT_EQ(agenda::QuotedSql("''"), "''''''");
}

// The booking flow's fixed messages and one-line scripts are compared as exact texts, so any
// change of wording shows up here.
TEST(AgendaBookingTexts, CaptionsMessagesAndReplyScripts) {
  EXPECT_EQ(std::string(agenda::kPastDateMessage), "Data e hora menor que a atual!!");
  EXPECT_EQ(std::string(agenda::kSearchPrompt), "Digite a Pesquisa no espaço acima");
  EXPECT_EQ(std::string(agenda::kSearchTooShort), "Digite no minímo 3 caracteres");
  EXPECT_EQ(std::string(agenda::kSearchTooShortAlert), "Digite no miníme 3 caracteres");
  EXPECT_EQ(std::string(agenda::kGridClassScript),
            "$(\"#TBLGRIDPESQPAC\").attr(\"class\",\"table table-striped table-bordered\");");
  EXPECT_EQ(std::string(agenda::kShowSearchDialog), "$('#pesqpac').modal('show');");
  EXPECT_EQ(std::string(agenda::kShowBookingDialog), "$('#cadagenda').modal('show');");
  EXPECT_EQ(std::string(agenda::kMemoResizeScript),
            "$(\"#MEMOOBS\").attr(\"style\",\"resize: none\");");
  // Wraps the id in AddChangedControl('...'), the same call the head's select handler makes for
  // HORAAG and DATAAG.
  EXPECT_EQ(agenda::ChangedControlScript("LBPESQPAC"), "AddChangedControl('LBPESQPAC');");
}

// ------------------------------------------------------------------ details

TEST(AgendaDetails, FourteenScriptsInOrderWithTheirPieces) {
  // Fourteen scripts in a fixed order. Each field's innerHTML assignment is followed by its
  // AddChangedControl, except AGNOME, which has none; the last script shows the details dialog.
  const std::vector<std::string> scripts =
      agenda::DetailsScripts(agenda_test::SampleDetails("22/11/2018", "MARIA DA SILVA"));
  const std::vector<std::string> expected = {
      "   document.getElementById(\"AGHORA\").innerHTML =\"14:00\"",
      "   AddChangedControl('AGHORA');",
      "   document.getElementById(\"AGDATA\").innerHTML =\"22/11/2018\"",
      "   AddChangedControl('AGDATA');",
      "   document.getElementById(\"AGMEDICO\").innerHTML =\"DR. ANTÔNIO TESTE\"",
      "   AddChangedControl('AGMEDICO');",
      "   document.getElementById(\"AGNOME\").innerHTML =\"MARIA DA SILVA\"",
      "   document.getElementById(\"AGCONVENIO\").innerHTML =\"UNIMED\"",
      "   AddChangedControl('AGCONVENIO');",
      "   document.getElementById(\"AGTIPO\").innerHTML =\"CONSULTA\"",
      "   AddChangedControl('AGTIPO');",
      "   document.getElementById(\"AGVALOR\").innerHTML =\"150,50\"",
      "   AddChangedControl('AGVALOR');",
      "$('#jn_mostraagenda').modal('show');",
  };
  EXPECT_EQ(scripts, expected);
  // Each script must begin with its piece, and each piece's length is fixed. The assignment lines
  // differ only by the id: 49 characters for AGHORA, 53 for AGCONVENIO.
  const std::pair<const char*, std::size_t> pieces[] = {
      {"   document.getElementById(\"AGHORA\").innerHTML =\"", 49},
      {"   AddChangedControl('AGHORA');", 31},
      {"   document.getElementById(\"AGDATA\").innerHTML =\"", 49},
      {"   AddChangedControl('AGDATA');", 31},
      {"   document.getElementById(\"AGMEDICO\").innerHTML =\"", 51},
      {"   AddChangedControl('AGMEDICO');", 33},
      {"   document.getElementById(\"AGNOME\").innerHTML =\"", 49},
      {"   document.getElementById(\"AGCONVENIO\").innerHTML =\"", 53},
      {"   AddChangedControl('AGCONVENIO');", 35},
      {"   document.getElementById(\"AGTIPO\").innerHTML =\"", 49},
      {"   AddChangedControl('AGTIPO');", 31},
      {"   document.getElementById(\"AGVALOR\").innerHTML =\"", 50},
      {"   AddChangedControl('AGVALOR');", 32},
      {"$('#jn_mostraagenda').modal('show');", 36},
  };
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(scripts[i].rfind(pieces[i].first, 0), 0u) << i;
    EXPECT_EQ(Chars(pieces[i].first), pieces[i].second) << i;
  }
}

// Only hora and paciente are set. The empty plan and kind still get their assignments with "", at
// positions 7 and 9, so the later scripts keep their places.
TEST(AgendaDetails, EmptyPlanAndKindAndEscapedNames) {
  agenda::AppointmentDetails d;
  d.hora = "09:00";
  d.paciente = "O'Brien <b>\"x\"</b>";
  const std::vector<std::string> scripts = agenda::DetailsScripts(d);
  EXPECT_EQ(scripts[7], "   document.getElementById(\"AGCONVENIO\").innerHTML =\"\"");
  EXPECT_EQ(scripts[9], "   document.getElementById(\"AGTIPO\").innerHTML =\"\"");
  // innerHTML gets the HTML escapes, written inside a JavaScript string.
  EXPECT_EQ(
      scripts[6],
      "   document.getElementById(\"AGNOME\").innerHTML =\"O\\u0026#39;Brien \\u0026lt;b\\u0026gt;"
      "\\u0026quot;x\\u0026quot;\\u0026lt;/b\\u0026gt;\"");
}

// An empty list is just the list-group div pair. Each entry is a link whose onclick calls
// setaMedico(code), followed by the icon, the name and an empty muted note span.
TEST(AgendaDoctorPicker, ListIsExact) {
  EXPECT_EQ(agenda::DoctorList({}), "<div class=\"list-group\"></div>");
  const std::string entry_start =
      "<a href=\"#\" class=\"list-group-item\" onclick=\"return setaMedico(";
  const std::string icon = "<i class=\"fa fa-user-md fa-fw\"></i> ";
  const std::string note = "<span class=\"pull-right text-muted small\"><em></em>";
  EXPECT_EQ(Chars("<div class=\"list-group\">"), 24u);
  EXPECT_EQ(Chars(entry_start), 63u);
  EXPECT_EQ(Chars(icon), 36u);
  EXPECT_EQ(Chars(note), 51u);
  const std::string list = agenda::DoctorList({{1, "DR. ANTÔNIO TESTE"}, {2, "DRA. BEATRIZ"}});
  EXPECT_EQ(list, "<div class=\"list-group\">" + entry_start + "1)\">" + icon +
                      "DR. ANTÔNIO TESTE" + note + "</span></a>" + entry_start + "2)\">" + icon +
                      "DRA. BEATRIZ" + note + "</span></a></div>");
  // A name with markup is HTML-escaped (<, > and & become &lt;, &gt; and &amp;), directly followed
  // by the note span.
  EXPECT_NE(agenda::DoctorList({{3, "A <b>&</b>"}}).find("A &lt;b&gt;&amp;&lt;/b&gt;<span"),
            std::string::npos);
}

// Each state's words where they show: the details dialog's line (with and
// without the time it was reached), the patient's history, and the column
// that holds that time.
TEST(AppointmentStateWords, CaptionHistoryAndTimeColumn) {
  // stored is the state text given to each function. caption is the details dialog's line when the
  // state was reached at 09:55. history is the word shown in the patient's history. time_column
  // names the column that holds that time.
  struct Case {
    const char* stored;
    const char* caption;  // reached at 09:55
    const char* caption_without_time;
    const char* history;
    const char* time_column;
  };
  const Case cases[] = {
      {"marcada", "Marcada", "Marcada", "marcada", "ESTADOEM"},
      {"chegou", "Chegou às 09:55", "Chegou", "chegou", "HORACHEGADA"},
      {"atendimento", "Em atendimento desde às 09:55", "Em atendimento", "em atendimento",
       "HORAINICIO"},
      {"finalizada", "Finalizada às 09:55", "Finalizada", "finalizada", "HORAFIM"},
      {"faltou", "Faltou", "Faltou", "faltou", "ESTADOEM"},
      {"desmarcada", "Desmarcada às 09:55", "Desmarcada", "desmarcada", "ESTADOEM"},
      {"XY", "Marcada", "Marcada", "XY", "ESTADOEM"},
  };
  // Marcada and faltou ignore the time they are given. An unknown state such as XY gets the
  // Marcada caption and ESTADOEM, but keeps its own text in the history.
  for (const Case& c : cases) {
    EXPECT_EQ(agenda::StateCaption(c.stored, "09:55"), c.caption) << c.stored;
    EXPECT_EQ(agenda::StateCaption(c.stored, ""), c.caption_without_time) << c.stored;
    EXPECT_EQ(data::StateInHistory(c.stored), c.history) << c.stored;
    EXPECT_STREQ(data::StateTimeColumn(c.stored), c.time_column) << c.stored;
  }
  // An empty state reads as marcada in the history, and StateStampColumn gives nullptr for
  // desmarcada. IsAppointmentState accepts marcada and rejects both the empty text and MC.
  EXPECT_EQ(data::StateInHistory(""), "marcada");
  EXPECT_EQ(data::StateStampColumn("desmarcada"), nullptr);
  EXPECT_TRUE(agenda::IsAppointmentState("marcada"));
  EXPECT_FALSE(agenda::IsAppointmentState(""));
  EXPECT_FALSE(agenda::IsAppointmentState("MC"));
}

}  // namespace
