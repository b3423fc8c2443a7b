// The agenda page's calendar against a real database: the first rendering,
// zero, one and two appointments, the fifteen-day window, the slot length of
// doctors without an average time, no doctor at all, and the doctor picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "agenda_test_support.h"
#include "pages/agenda/agenda_scripts.h"
#include "rtl/datetime.h"
#include "web/server/live_topics.h"

namespace {

using agenda_test::AgendaSession;
using agenda_test::CalendarScripts;
using agenda_test::ScriptLines;

// What the next full rendering runs once loaded: the page's load-time
// script text and the alerts.
struct Rendering {
  std::string init;
  std::vector<std::string> alerts;
};

Rendering Render(AgendaSession& s) {
  Rendering r;
  for (const std::string& script : s.InitScripts()) {
    if (script.rfind("alert(", 0) == 0)
      r.alerts.push_back(script);
    else if (script.find("fullCalendar") != std::string::npos)
      r.init = script;
  }
  return r;
}

std::string InitText(AgendaSession& s) {
  return Render(s).init;
}

// The event ids of a calendar script.
std::set<std::string> EventIds(const std::string& script) {
  std::set<std::string> ids;
  for (const std::string& line : ScriptLines(script))
    if (line.rfind("id: ", 0) == 0) ids.insert(line.substr(4, line.size() - 5));
  return ids;
}

std::string Today() {
  return agenda::IsoDate(rtl::Date());
}

TEST(AgendaCalendar, FirstRenderingOpensTheFirstDoctorTwiceWithTheSameScript) {
  AgendaSession s(testdb::Fixture::kSmall, {agenda_test::kFixtureDayAhead});
  EXPECT_EQ(s.Page().EDCODMEDAG->Text, "1");
  const Rendering rendering = Render(s);
  const std::string& init = rendering.init;
  // Creation's memo scripts come first, then the name line and calendar
  // script of creation, then those of show.
  const std::string memo =
      "$(\"#MEMOOBS\").attr(\"style\",\"resize: none;\");$(\"#MEMOOBS\").attr(\"rows\",\"5\");";
  ASSERT_EQ(init.rfind(memo, 0), 0u) << init.substr(0, 200);
  const std::string name_line = "$(\"#nomemed\").val(\"DR. ANTÔNIO TESTE\");";
  EXPECT_EQ(init.compare(memo.size(), name_line.size(), name_line), 0);

  const std::vector<std::string> calendars = CalendarScripts(init);
  ASSERT_EQ(calendars.size(), 2u);
  EXPECT_EQ(calendars[0], calendars[1]);
  // Each set-up script is followed by the line that puts the calendar back
  // where the browser last showed it (nowhere yet), the closed days (none:
  // the small fixture's clinic works every day) and the live notices of the doctor from the count
  // of changes the calendar holds.
  const std::string place = "if (window.AgendaLugar) AgendaLugar.restaura(\"\",\"\");";
  const std::string after = place + "AgendaDias.fecha(\"1111111\");" +
                            "AgendaAoVivo.ouve(1, \"medico-1\", " +
                            std::to_string(web::LiveTopics::Shared().Counter("medico-1")) + ");";
  EXPECT_EQ(init, memo + name_line + calendars[0] + after + name_line + calendars[1] + after);

  const std::vector<std::string> lines = ScriptLines(calendars[0]);
  ASSERT_EQ(lines.size(), 68u + 7u + 3u);
  EXPECT_EQ(lines[3], "        slotDuration: \"00:30:00\",");
  EXPECT_EQ(lines[7], "minTime: \"08:00:00\", ");
  EXPECT_EQ(lines[8], "maxTime: \"18:00:00\", ");
  EXPECT_EQ(lines[11], "          text: \"DR. ANTÔNIO TESTE\",");
  // DataAg was empty: the calendar opens on today, and DataAg keeps it.
  EXPECT_EQ(lines[41], "defaultDate: \"" + Today() + "\",");
  EXPECT_EQ(s.Session().DataAg, rtl::DateToStr(rtl::Date()));
  // One appointment with a patient (the slot without patient is not shown).
  const std::vector<std::string> block(lines.begin() + 68, lines.begin() + 75);
  const std::vector<std::string> expected = {
      "\t\t\t{",
      "id: 1,",
      "durationEditable :false, ",
      "\t\t\t\ttitle: \"MARIA D\\'AVILA\",",
      "\t\t\t\tstart: \"" + agenda::IsoDate(rtl::Date() + 30) + "T09:00:00\",",
      "\t\t\t\tend: \"" + agenda::IsoDate(rtl::Date() + 30) + "T09:30:00\"",
      "\t\t\t}",
  };
  EXPECT_EQ(block, expected);
  EXPECT_EQ(lines[75], "]");
  EXPECT_EQ(lines[76], " });");
  EXPECT_EQ(lines[77], "    });");
  EXPECT_TRUE(rendering.alerts.empty());
}

// F5, Back and a second tab render the page again: each later rendering
// rebuilds the calendar the receptionist was on.
TEST(AgendaCalendar, EveryLaterRenderingCarriesTheCalendarAgain) {
  AgendaSession s(testdb::Fixture::kSmall, {agenda_test::kFixtureDayAhead});
  s.Get();
  const std::string again = InitText(s);
  EXPECT_NE(again.find("$(\"#calendar\").fullCalendar({"), std::string::npos) << again;
  EXPECT_NE(again.find("MARIA D\\'AVILA"), std::string::npos) << again;
}

TEST(AgendaCalendar, DoctorWithoutAppointmentsHasLine68FollowedByTheClosingLines) {
  AgendaSession s;
  s.Get();
  ASSERT_EQ(s.Submit("BTNABREAG", {{"EDCODMEDAG", "2"}}), 303);
  const std::string init = InitText(s);
  const std::vector<std::string> calendars = CalendarScripts(init);
  ASSERT_EQ(calendars.size(), 1u);
  EXPECT_EQ(init.rfind("$(\"#nomemed\").val(\"DRA. BEATRIZ D\\'AVILA\");", 0), 0u)
      << init.substr(0, 80);
  const std::vector<std::string> lines = ScriptLines(calendars[0]);
  ASSERT_EQ(lines.size(), 71u);
  EXPECT_EQ(lines[3], "        slotDuration: \"00:20:00\",");
  EXPECT_EQ(lines[11], "          text: \"DRA. BEATRIZ D\\'AVILA\",");
  EXPECT_EQ(lines[67], "events: [");
  EXPECT_EQ(lines[68], "]");
  EXPECT_EQ(s.Page().EDCODMEDAG->Text, "2");
  EXPECT_EQ(s.Session().QMedAge.FieldByName("CODMEDICO").AsInteger(), 2);
}

TEST(AgendaCalendar, FifteenDayWindowAndTwoAppointmentsSeparatedByAComma) {
  AgendaSession s(testdb::Fixture::kSmall,
                  {
                      "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (10, 2, "
                      "CURRENT_DATE - 16)",
                      "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (11, 2, "
                      "CURRENT_DATE - 15)",
                      "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (12, 2, "
                      "CURRENT_DATE + 400)",
                      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, "
                      "CODPACIENTE, HORA, SITUACAO) "
                      "VALUES (100, 10, 3, '08:00', 'MC')",
                      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, "
                      "CODPACIENTE, HORA, SITUACAO) "
                      "VALUES (101, 11, 3, '08:20', 'MC')",
                      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, "
                      "CODPACIENTE, HORA, SITUACAO) "
                      "VALUES (102, 12, 1, '23:50', 'MC')",
                  });
  s.Get();
  ASSERT_EQ(s.Submit("BTNABREAG", {{"EDCODMEDAG", "2"}}), 303);
  const std::vector<std::string> calendars = CalendarScripts(InitText(s));
  ASSERT_EQ(calendars.size(), 1u);
  const std::vector<std::string> lines = ScriptLines(calendars[0]);
  EXPECT_EQ(EventIds(calendars[0]), (std::set<std::string>{"101", "102"}));
  // Two blocks, a "," between them, none after the last.
  ASSERT_EQ(lines.size(), 68u + 7u + 1u + 7u + 3u);
  EXPECT_EQ(lines[74], "\t\t\t}");
  EXPECT_EQ(lines[75], ",");
  EXPECT_EQ(lines[82], "\t\t\t}");
  EXPECT_EQ(lines[83], "]");
  // The appointment at 23:50 with 20-minute slots ends on the next day.
  const rtl::TDateTime far = rtl::Date() + 400;
  const std::string start = "\t\t\t\tstart: \"" + agenda::IsoDate(far) + "T23:50:00\",";
  const std::string end = "\t\t\t\tend: \"" + agenda::IsoDate(far + 1) + "T00:10:00\"";
  EXPECT_NE(std::find(lines.begin(), lines.end(), start), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), end), lines.end());
}

class AgendaSlotLength : public testing::TestWithParam<const char*> {};

TEST_P(AgendaSlotLength, EmptyZeroOrNegativeAverageTimeGives30MinuteSlotsAndEvents) {
  AgendaSession s(testdb::Fixture::kSmall, {std::string("UPDATE MEDICOS SET TEMPOMEDIO = ") +
                                            GetParam() + " WHERE CODMEDICO = 1"});
  const std::vector<std::string> calendars = CalendarScripts(InitText(s));
  ASSERT_EQ(calendars.size(), 2u);
  const std::vector<std::string> lines = ScriptLines(calendars[0]);
  EXPECT_EQ(lines[3], "        slotDuration: \"00:30:00\",");
  EXPECT_EQ(lines[73], "\t\t\t\tend: \"2030-01-15T09:30:00\"");
}

INSTANTIATE_TEST_SUITE_P(Values, AgendaSlotLength, testing::Values("NULL", "0", "-5"));

TEST(AgendaCalendar, NoDoctorGivesAnEmptyCalendarAndAClearMessage) {
  AgendaSession s(testdb::Fixture::kEmpty);
  EXPECT_EQ(s.Page().EDCODMEDAG->Text, "");
  const Rendering rendering = Render(s);
  const std::string& init = rendering.init;
  const std::vector<std::string> calendars = CalendarScripts(init);
  ASSERT_EQ(calendars.size(), 2u);
  const std::vector<std::string> lines = ScriptLines(calendars[0]);
  ASSERT_EQ(lines.size(), 71u);
  EXPECT_EQ(lines[3], "        slotDuration: \"00:30:00\",");
  EXPECT_EQ(lines[11], "          text: \"\",");
  EXPECT_EQ(lines[68], "]");
  ASSERT_EQ(rendering.alerts.size(), 1u);
  EXPECT_NE(rendering.alerts[0].find("Nenhum médico cadastrado"), std::string::npos);
  // The doctor picker lists nobody.
  s.Get();
  agenda_test::AsyncReply reply = s.Click("BTNPESQMEDICO");
  EXPECT_NE(reply.Html("LBTBLMED").find("<div class=\"list-group\"></div>"), std::string::npos);
}

TEST(AgendaCalendar, DoctorCodeThatIsNotAWholeNumberReachesNoStatement) {
  AgendaSession s;
  s.Get();
  for (const char* code : {"1 OR 1=1", "2;", "EDCODMEDAG", ""}) {
    ASSERT_EQ(s.Submit("BTNABREAG", {{"EDCODMEDAG", code}}), 303);
    const Rendering r = Render(s);
    // The calendar shown is still doctor 1's: no statement ran for the code.
    EXPECT_NE(r.init.find("DR. ANT\xC3\x94NIO TESTE"), std::string::npos) << code;
    ASSERT_EQ(r.alerts.size(), 1u) << code;
    EXPECT_NE(r.alerts[0].find("não é um número inteiro válido"), std::string::npos) << r.alerts[0];
  }
  // The doctor shown before stays the one the page knows.
  EXPECT_EQ(s.Session().QMedAge.FieldByName("CODMEDICO").AsInteger(), 1);
}

TEST(AgendaCalendar, ShowingThePageAgainReopensTheDoctorLastOpened) {
  AgendaSession s;
  s.Get();
  ASSERT_EQ(s.Submit("BTNABREAG", {{"EDCODMEDAG", "2"}}), 303);
  s.Get();
  {
    web::CurrentApplicationScope scope(&s.App());
    s.Page().IWAppFormShow();
  }
  const std::vector<std::string> calendars = CalendarScripts(InitText(s));
  ASSERT_EQ(calendars.size(), 1u);
  EXPECT_EQ(ScriptLines(calendars[0])[11], "          text: \"DRA. BEATRIZ D\\'AVILA\",");
}

TEST(AgendaDoctorPicker, ListsEveryDoctorByNameAndOpensTheChosenOne) {
  AgendaSession s(testdb::Fixture::kSmall, {"INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO, "
                                            "VALORCONSULTA) VALUES (3, 'ABEL <O''NEIL>', 45, 90)"});
  s.Get();
  agenda_test::AsyncReply reply = s.Click("BTNPESQMEDICO");
  EXPECT_EQ(reply.alert, "");
  EXPECT_EQ(reply.scripts, (std::vector<std::string>{"$('#jn_pesqmedico').modal('show');"}));
  const std::string expected = agenda::DoctorList(
      {{3, "ABEL <O'NEIL>"}, {1, "DR. ANTÔNIO TESTE"}, {2, "DRA. BEATRIZ D'AVILA"}});
  EXPECT_NE(reply.Html("LBTBLMED").find(expected), std::string::npos) << reply.Html("LBTBLMED");
  EXPECT_NE(expected.find("ABEL &lt;O&#39;NEIL&gt;"), std::string::npos);

  ASSERT_EQ(s.Submit("BTNABREAG", {{"EDCODMEDAG", "3"}}), 303);
  const std::vector<std::string> calendars = CalendarScripts(InitText(s));
  ASSERT_EQ(calendars.size(), 1u);
  EXPECT_EQ(ScriptLines(calendars[0])[3], "        slotDuration: \"00:45:00\",");
}

}  // namespace
