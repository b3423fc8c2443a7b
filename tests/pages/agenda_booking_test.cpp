// Booking on the agenda page against a real database: the chosen time, the
// patient search, the new appointment with its defaults, the save, and the
// safe forms (codes from the browser, the bound search pattern, an abandoned
// booking, escaped names).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "agenda_test_support.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/common/SweetAlerts.h"
#include "web/common/escape.h"
#include "rtl/datetime.h"

namespace {

using agenda_test::AgendaSession;
using agenda_test::AsyncReply;

// Today's date moved by the given number of days and formatted as date text, so -1 gives yesterday
// and 7 a week ahead.
std::string DateText(int days_from_today) {
  return rtl::DateToStr(rtl::Date() + days_from_today);
}

// The codes of the patients in a result table, in order.
std::vector<std::string> TableCodes(const std::string& html) {
  // Compiled once and shared by every call; the group takes only the digits right after
  // "<tr><td>", so a row counts only when its first cell opens exactly that way.
  static const std::regex row("<tr><td>([0-9]+)</td>");
  return agenda_test::Matches(html, row);
}

// Yesterday at 10:00 is already past: the refusal comes back as one alert script, while the
// reply's own alert field stays empty.
TEST(AgendaBooking, PastDateIsRefusedWithTheMessage) {
  AgendaSession s;
  s.Get();
  AsyncReply reply = s.Click("BTNJANPAC", {{"DATAAG", DateText(-1)}, {"HORAAG", "10:00"}});
  EXPECT_EQ(reply.alert, "");
  EXPECT_EQ(reply.scripts,
            (std::vector<std::string>{"alert(\"Data e hora menor que a atual!!\");"}));
}

// Today counts by the hour: the slot in progress may still be booked (a
// walk-in), an hour already gone may not. Today at 10:05 on a fixed clock,
// so both hold whatever the hour the test runs at.
TEST(AgendaBooking, TheSlotInProgressOpensThePatientSearchAnHourGoneIsRefused) {
  // The clock is fixed before the session is built. At 10:05, the 10:00 slot is in progress and
  // 09:05 is more than an hour gone.
  rtl::ScopedClock clock(rtl::Date() + rtl::EncodeTime(10, 5, 0));
  AgendaSession s;
  s.Get();
  AsyncReply reply = s.Click("BTNJANPAC", {{"DATAAG", DateText(0)}, {"HORAAG", "10:00"}});
  EXPECT_EQ(reply.alert, "");
  // The slot in progress gets no alert: first the grid class script, then the script that opens
  // the search dialog, in that order.
  EXPECT_EQ(reply.scripts,
            (std::vector<std::string>{agenda::kGridClassScript, agenda::kShowSearchDialog}));
  // The dialog opens with the prompt and focus on the search field, and no search query runs until
  // something is typed.
  EXPECT_NE(reply.Html("LBPESQPAC").find("Digite a Pesquisa no espaço acima"), std::string::npos);
  const agenda_test::Json* focus = reply.json.Find("focus");
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->text, "EDPESQPAC");
  EXPECT_FALSE(s.Page().QPesqPac.Active());
  // The same click an hour earlier is refused with the same alert script as a past day.
  reply = s.Click("BTNJANPAC", {{"DATAAG", DateText(0)}, {"HORAAG", "09:05"}});
  EXPECT_EQ(reply.scripts,
            (std::vector<std::string>{"alert(\"Data e hora menor que a atual!!\");"}));
}

TEST(AgendaBooking, ADateTextThatIsNotADateEndsTheHandlerWithAMessage) {
  AgendaSession s;
  s.Get();
  // Unlike a past date, text that cannot be read as a date ends the handler with the reply's alert
  // set and no scripts at all.
  AsyncReply reply = s.Click("BTNJANPAC", {{"DATAAG", "dataag"}, {"HORAAG", "10:00"}});
  EXPECT_NE(reply.alert, "");
  EXPECT_TRUE(reply.scripts.empty());
}

TEST(AgendaPatientSearch, TwoCharactersAreRefusedWithBothMessagesThreeAreSearched) {
  AgendaSession s;
  s.Get();
  // A two-character search yields two scripts: the label marked changed, then the error popup.
  AsyncReply reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "an"}});
  EXPECT_EQ(reply.scripts, (std::vector<std::string>{
                               "AddChangedControl('LBPESQPAC');",
                               SweetAlerts::swalError("", "Digite no miníme 3 caracteres")}));
  // The exact text that SweetAlerts::swalError builds, pinned so a change in that helper shows up
  // here.
  EXPECT_EQ(reply.scripts[1], "swal(\"\", \"Digite no miníme 3 caracteres\", \"error\");");
  // The label's text is checked apart from the popup's, each spelled as the page writes it.
  EXPECT_NE(reply.Html("LBPESQPAC").find(">Digite no minímo 3 caracteres<"), std::string::npos);
  EXPECT_FALSE(s.Page().QPesqPac.Active() && s.Page().QPesqPac.RecordCount() > 0);

  // Two characters of accented text are still two characters.
  reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "ão"}});
  // "ão" is two characters but three bytes in UTF-8. Two scripts means it was refused like "an",
  // so the minimum is counted in characters, not bytes.
  EXPECT_EQ(reply.scripts.size(), 2u);

  reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "ana"}});
  EXPECT_EQ(reply.alert, "");
  // An accepted search marks the label changed twice and ends with the table script; this sequence
  // tells a search apart from a refusal.
  EXPECT_EQ(reply.scripts,
            (std::vector<std::string>{"AddChangedControl('LBPESQPAC');",
                                      "AddChangedControl('LBPESQPAC');", agenda::kScriptDT}));
  const std::string html = reply.Html("LBPESQPAC");
  EXPECT_EQ(TableCodes(html), (std::vector<std::string>{"3"}));
  std::string row;
  // The expected row is built with the page's own helper, so the head, the single row and the tail
  // must appear next to each other in the label.
  agenda::AppendPatientRow(row, 3, "ANA SOUZA", "01/01/2001");
  EXPECT_NE(html.find(agenda::PatientTableHead() + row + agenda::PatientTableTail()),
            std::string::npos)
      << html;
}

TEST(AgendaPatientSearch, WordsBecomeAPatternApostrophesWorkAndNothingMatchesGivesAnEmptyTable) {
  AgendaSession s(testdb::Fixture::kSmall,
                  {"INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (10, 'ANA DA SILVA')",
                   "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (11, 'SILVANA ANA')"});
  s.Get();
  // The words become a pattern in the order typed. Code 10 has ANA before SIL; code 11 has SIL
  // only before its ANA, so it is left out.
  AsyncReply reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "ana sil"}});
  EXPECT_EQ(TableCodes(reply.Html("LBPESQPAC")), (std::vector<std::string>{"10"}));

  // An apostrophe is searched as typed. The name is shown as &#39;, and inside the cadAgenda call
  // it is also backslash-escaped for the script string.
  reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "d'avila"}});
  EXPECT_EQ(TableCodes(reply.Html("LBPESQPAC")), (std::vector<std::string>{"1"}));
  EXPECT_NE(reply.Html("LBPESQPAC").find("<td>MARIA D&#39;AVILA</td>"), std::string::npos);
  EXPECT_NE(reply.Html("LBPESQPAC").find("cadAgenda(1,'MARIA D\\&#39;AVILA')"), std::string::npos);

  // No match still gives a table with its head and tail and no rows, and the table script still
  // comes last.
  reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "zzzz"}});
  EXPECT_EQ(reply.alert, "");
  EXPECT_NE(reply.Html("LBPESQPAC").find(agenda::PatientTableHead() + agenda::PatientTableTail()),
            std::string::npos);
  EXPECT_EQ(reply.scripts.back(), agenda::kScriptDT);
}

// More patients found than the dialog lists: the first ones are listed and a
// line under the table says the list was cut.
TEST(AgendaPatientSearch, ACutListSaysSo) {
  // 101 patients, codes 500 to 600, named CORTADO 000 to CORTADO 100.
  AgendaSession s(testdb::Fixture::kSmall,
                  {"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 101) DO BEGIN "
                   "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (500 + :I, "
                   "'CORTADO ' || LPAD(:I, 3, '0')); I = I + 1; END END"});
  s.Get();
  const char* kNotice = "<p class=\"text-warning\" id=\"pesqpac-cortada\">A busca encontrou mais";
  AsyncReply reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "cortado"}});
  // Of the 101 matches, 100 are listed and the cut notice is added under the table.
  EXPECT_EQ(TableCodes(reply.Html("LBPESQPAC")).size(), 100u);
  EXPECT_NE(reply.Html("LBPESQPAC").find(kNotice), std::string::npos) << reply.Html("LBPESQPAC");
  // "cortado 100" matches only code 600 (500 + 100); one result is not a cut list, so no notice
  // appears.
  reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "cortado 100"}});
  EXPECT_EQ(TableCodes(reply.Html("LBPESQPAC")), (std::vector<std::string>{"600"}));
  EXPECT_EQ(reply.Html("LBPESQPAC").find("pesqpac-cortada"), std::string::npos);
}

// The pattern is bound as a parameter and finds what the quoted literal finds.
TEST(AgendaPatientSearch, BoundPatternFindsWhatTheQuotedFormFinds) {
  AgendaSession s(testdb::Fixture::kSmall,
                  {"INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (10, 'ANA DA SILVA')",
                   "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (11, 'O''BRIEN 100% _X_')",
                   "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (12, 'JOSÉ DE ALENCAR')"});
  // Each text mixes spaces, apostrophes, % and _, accents or SQL fragments, so the bound form is
  // compared with the quoted literal on awkward input.
  for (const char* text : {"ana sil", "d'avila", "o'brien", "100%", "_x_", "silva", "  a  ", "josé",
                           "'; DROP", "ana' OR '1'='1"}) {
    SCOPED_TRACE(text);
    // The same pattern feeds both queries: spaces turned into % first, then LikePattern.
    const std::string pattern = agenda::LikePattern(TIWUserSession::TrocaEspacoporPercento(text));
    db::TIBQuery& quoted = s.Session().QPesquisa;
    // Closing before the text changes lets the query reopen with the new statement.
    quoted.Close();
    quoted.SQL.Clear();
    quoted.SQL.Add("SELECT * FROM PACIENTES");
    quoted.SQL.Add("WHERE UPPER(NOME) LIKE " + agenda::QuotedSql(pattern));
    quoted.SQL.Add("ORDER BY NOME");
    quoted.Open();
    std::vector<int> expected;
    for (quoted.First(); !quoted.Eof(); quoted.Next())
      expected.push_back(quoted.FieldByName("CODPACIENTE").AsInteger());

    // The page's own search binds the pattern to :PADRAO; the codes it returns must equal the
    // literal's, in the same order.
    s.Page().PesqPac("WHERE UPPER(NOME) LIKE :PADRAO", pattern);
    std::vector<int> got;
    db::TIBQuery& bound = s.Page().QPesqPac;
    for (bound.First(); !bound.Eof(); bound.Next())
      got.push_back(bound.FieldByName("CODPACIENTE").AsInteger());
    EXPECT_EQ(got, expected);
  }
  // The statement text never carries what was typed.
  s.Get();
  // A click with SQL-looking text goes through the whole handler.
  s.Click("BTNPESQPAC", {{"EDPESQPAC", "x' OR 1=1 --"}});
  // The statement text must not contain the typed text, and no name matches it, so no records come
  // back.
  EXPECT_EQ(s.Page().QPesqPac.SQL.Text().find("OR 1=1"), std::string::npos);
  EXPECT_EQ(s.Page().QPesqPac.RecordCount(), 0);
}

TEST(AgendaBooking, WholeBookingStoresTheAppointmentAndTheCalendarShowsIt) {
  AgendaSession s;
  s.Get();
  const std::string day = DateText(7);
  const int before = static_cast<int>(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"));

  // A time is chosen first; the later clicks send no date or time, so the session keeps the 10:30
  // slot seven days ahead.
  AsyncReply reply = s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:30"}});
  ASSERT_EQ(reply.alert, "");
  reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "ana"}});
  ASSERT_EQ(TableCodes(reply.Html("LBPESQPAC")), (std::vector<std::string>{"3"}));

  // Only the patient code is sent. The reply's five scripts end with the modal being shown.
  reply = s.Click("BTNCADAGENDA", {{"EDCODPAC", "3"}});
  ASSERT_EQ(reply.alert, "");
  EXPECT_EQ(reply.scripts, (std::vector<std::string>{
                               "AddChangedControl('LKCONVENIO');", "AddChangedControl('LKTIPO');",
                               "$(\"#MEMOOBS\").attr(\"style\",\"resize: none\");",
                               "AddChangedControl('MEMOOBS');", "$('#cadagenda').modal('show');"}));
  // The doctor's fee and the first plan and kind by name.
  EXPECT_EQ(reply.Value("EDVALOR"), "150,00");  // money as the clinic writes it
  EXPECT_EQ(reply.Value("LKCONVENIO"), "2");  // AMIL
  EXPECT_EQ(reply.Value("LKTIPO"), "1");      // CONSULTA
  // The appointment waits in insert state until "Salvar", with SITUACAO already MC.
  EXPECT_EQ(s.Session().QHoraAgenda.State(), db::dsInsert);
  EXPECT_EQ(s.Session().QHoraAgenda.FieldByName("SITUACAO").AsString(), "MC");
  // The day agenda exists (committed) before the appointment is saved.
  EXPECT_EQ(s.Database().Scalar(
                "SELECT COUNT(*) FROM AGENDAMENTO WHERE CODMEDICO = 1 AND DATA = CURRENT_DATE + 7"),
            1);
  // The appointment count is still the same: only "Salvar" adds the appointment row.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), before);

  // "Salvar" replaces the dialog's defaults with the sent plan, kind and fee, and answers with a
  // 303 redirect.
  ASSERT_EQ(
      s.Submit("BTNSALVAAGENDA", {{"LKCONVENIO", "3"}, {"LKTIPO", "2"}, {"EDVALOR", "160,5"}}),
      303);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), before + 1);
  const std::string where =
      " FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO"
      " WHERE A.CODMEDICO = 1 AND A.DATA = CURRENT_DATE + 7 AND H.CODPACIENTE = 3";
  EXPECT_EQ(s.Database().Text("SELECT H.SITUACAO" + where), "MC");
  EXPECT_EQ(s.Database().Text("SELECT H.HORA" + where), "10:30:00");
  // "160,5" is read as 160.5. It is compared as 160.5 × 1000 = 160500 in an integer, so no
  // floating-point equality is needed.
  EXPECT_EQ(s.Database().Scalar("SELECT CAST(H.VALOR * 1000 AS INTEGER)" + where), 160500);
  EXPECT_EQ(s.Database().Scalar("SELECT H.CODCONVENIO" + where), 3);
  EXPECT_EQ(s.Database().Scalar("SELECT H.CODTIPOATENDIMENTO" + where), 2);
  const int slot = static_cast<int>(s.Database().Scalar("SELECT H.CODHORAAGENDAMENTO" + where));

  // The page comes back with the new calendar, on the appointment's day.
  std::string init;
  // The last init script that mentions fullCalendar is the one that builds the calendar.
  for (const std::string& script : s.InitScripts())
    if (script.find("fullCalendar") != std::string::npos) init = script;
  const std::vector<std::string> calendars = agenda_test::CalendarScripts(init);
  ASSERT_EQ(calendars.size(), 1u);
  const std::string iso = agenda::IsoDate(rtl::Date() + 7);
  // The calendar opens on the appointment's day. Its event runs from 10:30 to 11:00, the 30
  // minutes the slot spans.
  EXPECT_NE(calendars[0].find("defaultDate: \"" + iso + "\","), std::string::npos);
  EXPECT_NE(calendars[0].find("id: " + std::to_string(slot) +
                              ",\r\ndurationEditable :false, \r\n"
                              "\t\t\t\ttitle: \"ANA SOUZA\",\r\n\t\t\t\tstart: \"" +
                              iso +
                              "T10:30:00\",\r\n"
                              "\t\t\t\tend: \"" +
                              iso + "T11:00:00\"\r\n"),
            std::string::npos);
}

TEST(AgendaBooking, ABookingLeftUnsavedIsDiscardedWhenTheNextOneStarts) {
  AgendaSession s;
  s.Get();
  const int before = static_cast<int>(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"));
  const std::string day = DateText(3);
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", day}, {"HORAAG", "08:00"}, {"EDCODPAC", "3"}}).alert, "");
  // The receptionist changed the fee, then closed the dialog without saving.
  ASSERT_EQ(s.Click("BTNJANPAC", {{"EDVALOR", "99"}, {"DATAAG", day}, {"HORAAG", "09:00"}}).alert,
            "");
  // Starting a new booking drops the pending one for patient 3, along with the fee typed into it,
  // before the one for patient 1 begins.
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", day}, {"HORAAG", "09:00"}, {"EDCODPAC", "1"}}).alert, "");
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA"), 303);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), before + 1);
  // No row for patient 3 reached the database, even though its booking was started first.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE CODPACIENTE = 3"), 0);
  EXPECT_EQ(
      s.Database().Text(
          "SELECT HORA FROM HORASAGENDAMENTO WHERE CODPACIENTE = 1 AND CODHORAAGENDAMENTO > 2"),
      "09:00:00");
}

TEST(AgendaBooking, CodesThatAreNotWholeNumbersAreRefusedAndNothingIsStored) {
  AgendaSession s;
  s.Get();
  const std::string day = DateText(5);
  struct Case {
    const char* medico;
    const char* paciente;
    const char* message;
  } cases[] = {
      {"1", "abc", "Código do paciente inválido"}, {"1", "3 OR 1=1", "Código do paciente inválido"},
      {"x", "3", "Código do médico inválido"},     {"EDCODMEDAG", "3", "Código do médico inválido"},
      {"", "3", "Código do médico inválido"},
  };
  for (const Case& c : cases) {
    // Every case is refused by alert with no scripts: letters, an appended SQL fragment, the
    // field's own name, and an empty code all fail the whole-number check.
    AsyncReply reply = s.Click(
        "BTNCADAGENDA",
        {{"EDCODMEDAG", c.medico}, {"EDCODPAC", c.paciente}, {"DATAAG", day}, {"HORAAG", "08:00"}});
    EXPECT_NE(reply.alert.find(c.message), std::string::npos) << reply.alert;
    EXPECT_TRUE(reply.scripts.empty());
  }
  // No day agenda was created for that day, so every refusal came before anything was written.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM AGENDAMENTO WHERE DATA = CURRENT_DATE + 5"),
            0);
  EXPECT_NE(s.Session().QHoraAgenda.State(), db::dsInsert);
  // A time that is not a time is refused before anything is written, too.
  AsyncReply reply =
      s.Click("BTNCADAGENDA", {{"EDCODMEDAG", "1"}, {"EDCODPAC", "3"}, {"HORAAG", "25:99"}});
  // An hour of 25 with minute 99 is refused by alert too. The count below shows that nothing was
  // written for the day.
  EXPECT_NE(reply.alert, "");
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM AGENDAMENTO WHERE DATA = CURRENT_DATE + 5"),
            0);
}

TEST(AgendaBooking, SavingWithoutABookingSavesNothingAndSaysWhy) {
  AgendaSession s;
  s.Get();
  const int before = static_cast<int>(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"));
  // With nothing pending, "Salvar" still redirects; the reason arrives in the next page's init
  // scripts.
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA"), 303);
  bool told = false;
  for (const std::string& script : s.InitScripts())
    told = told || script.find("Nenhuma consulta sendo marcada") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), before);
}

TEST(AgendaBooking, APatientWithMarkupInTheNameBooksAndShowsAsTyped) {
  AgendaSession s(
      testdb::Fixture::kSmall,
      {"INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (20, 'O''Brien <b>\"x\"</b>')"});
  s.Get();
  AsyncReply reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "brien"}});
  const std::string html = reply.Html("LBPESQPAC");
  // No raw tag reaches the result table; the name appears HTML-escaped, apostrophe included.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("<td>O&#39;Brien &lt;b&gt;&quot;x&quot;&lt;/b&gt;</td>"), std::string::npos)
      << html;

  const std::string day = DateText(2);
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", day}, {"HORAAG", "11:00"}, {"EDCODPAC", "20"}}).alert,
      "");
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA"), 303);
  std::string init;
  for (const std::string& script : s.InitScripts())
    if (script.find("fullCalendar") != std::string::npos) init = script;
  EXPECT_NE(init.find("title: \"O\\'Brien \\u003Cb\\u003E\\\"x\\\"\\u003C/b\\u003E\","),
            std::string::npos);
  // The newest appointment has the highest code, so it is the one just saved.
  const int slot =
      static_cast<int>(s.Database().Scalar("SELECT MAX(CODHORAAGENDAMENTO) FROM HORASAGENDAMENTO"));
  reply = s.Click("BTNMOSTRAAG", {{"EDCOD", std::to_string(slot)}});
  // The details reply is 14 scripts long. The seventh sets AGNOME from the raw name run through
  // web::JsForInnerHtml.
  ASSERT_EQ(reply.scripts.size(), 14u);
  EXPECT_EQ(reply.scripts[6], "   document.getElementById(\"AGNOME\").innerHTML =\"" +
                                  web::JsForInnerHtml("O'Brien <b>\"x\"</b>") + "\"");
}

}  // namespace
