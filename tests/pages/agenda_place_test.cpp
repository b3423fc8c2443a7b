// The agenda page keeps its place and what was typed, against a real
// database: the calendar's date and view the browser reports come back after
// the unchanged set-up script (F5, another doctor), bad reports are ignored,
// and a refused save comes back marked so the browser restores the dialog;
// the same tab can then save the booking it started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agenda_test_support.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/calendar_place.h"
#include "rtl/datetime.h"
#include "web/server/live_topics.h"

namespace {

using agenda_test::AgendaSession;
using agenda_test::CalendarScripts;
using agenda_test::PageStart;
using agenda_test::ScriptLines;

const char kNoPlace[] = "if (window.AgendaLugar) AgendaLugar.restaura(\"\",\"\");";

// What follows the place line after every calendar of doctor `doctor`: the
// closed days and the live notices.
std::string AfterPlace(int doctor) {
  const std::string topic = "medico-" + std::to_string(doctor);
  return "AgendaDias.fecha(\"1111111\");AgendaAoVivo.ouve(" + std::to_string(doctor) + ", \"" +
         topic + "\", " + std::to_string(web::LiveTopics::Shared().Counter(topic)) + ");";
}

std::string Init(AgendaSession& s) {
  std::string init;
  for (const std::string& script : s.InitScripts())
    if (script.find("fullCalendar") != std::string::npos) init = script;
  return init;
}

TEST(AgendaPlace, ReportedTextsAreReadOnlyWhenTheyAreAViewAndARealDate) {
  struct Case {
    const char* text;
    bool good;
  };
  const Case cases[] = {
      {"agendaWeek 2026-12-14", true},
      {"agendaDay 2028-02-29", true},
      {"month 2026-01-01", true},
      {"agendaWeek 2026-02-30", false},
      {"listWeek 2026-12-14", false},
      {"agendaWeek 2026-12-14 ", false},
      {"agendaWeek  2026-12-14", false},
      {"agendaWeek 26-12-14", false},
      {"agendaWeek\");alert(1);// 2026-12-14", false},
      {"", false},
  };
  for (const Case& c : cases) {
    auto place = agenda::ParseCalendarPlace(c.text);
    EXPECT_EQ(place.has_value(), c.good) << c.text;
    if (!c.good) continue;
    const std::string text = c.text;
    EXPECT_EQ(agenda::CalendarPlaceScript(place),
              "if (window.AgendaLugar) AgendaLugar.restaura(\"" + text.substr(0, text.find(' ')) +
                  "\",\"" + text.substr(text.find(' ') + 1) + "\");");
  }
  EXPECT_EQ(agenda::CalendarPlaceScript(std::nullopt), kNoPlace);
  // The day an appointment moved to goes before the tab's own place.
  EXPECT_EQ(agenda::CalendarPlaceScript(agenda::CalendarPlace{"agendaWeek", "2026-12-18"}, true),
            "if (window.AgendaLugar) AgendaLugar.restaura(\"agendaWeek\",\"2026-12-18\",true);");
  EXPECT_EQ(agenda::CalendarPlaceScript(std::nullopt, true), kNoPlace);
}

TEST(AgendaPlace, TheReportedPlaceFollowsTheUnchangedCalendarAfterReloadAndDoctorSwitch) {
  AgendaSession s;
  s.Get();
  // Another doctor, the browser on the week of 14/12/2026.
  ASSERT_EQ(s.Submit("BTNABREAG",
                     {{"EDCODMEDAG", "2"}, {"IW_STATE", "calendario=agendaWeek 2026-12-14"}}),
            303);
  const std::string place =
      "if (window.AgendaLugar) AgendaLugar.restaura(\"agendaWeek\",\"2026-12-14\");";
  std::string init = Init(s);
  std::vector<std::string> calendars = CalendarScripts(init);
  ASSERT_EQ(calendars.size(), 1u);
  // The set-up script is the one of every rendering: its date is DataAg's.
  EXPECT_EQ(ScriptLines(calendars[0])[41],
            "defaultDate: \"" + agenda::IsoDate(rtl::Date()) + "\",");
  EXPECT_EQ(ScriptLines(calendars[0])[43], "defaultView: \"agendaDay\",");
  const std::size_t end = init.find(calendars[0]) + calendars[0].size();
  EXPECT_EQ(init.substr(end), place + AfterPlace(2));

  // F5: the same doctor, the same place after it.
  init = Init(s);
  calendars = CalendarScripts(init);
  ASSERT_EQ(calendars.size(), 1u);
  EXPECT_NE(calendars[0].find("DRA. BEATRIZ"), std::string::npos);
  EXPECT_EQ(init.substr(init.find(calendars[0]) + calendars[0].size()), place + AfterPlace(2));

  // A report that is not a place is not passed on.
  ASSERT_EQ(s.Submit("BTNABREAG",
                     {{"EDCODMEDAG", "1"}, {"IW_STATE", "calendario=agendaWeek 2026-13-01"}}),
            303);
  init = Init(s);
  const std::string tail = kNoPlace + AfterPlace(1);
  EXPECT_EQ(init.substr(init.size() - tail.size()), tail);
}

TEST(AgendaPlace, ARefusedSaveComesBackMarkedOnceAndTheSameTabSavesAfterwards) {
  AgendaSession s;
  s.Get();
  const std::string day = rtl::DateToStr(rtl::Date() + 5);
  const int before = static_cast<int>(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"));
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", day}, {"HORAAG", "10:00"}, {"EDCODPAC", "3"}}).alert, "");
  const std::string first = s.Page().Browser().Latest();

  // "cento e cinquenta" is not a fee: nothing is stored and the page says so.
  ASSERT_EQ(
      s.Submit("BTNSALVAAGENDA", {{"EDVALOR", "cento e cinquenta"}, {"MEMOOBS", "retorno"}}), 303);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), before);
  agenda_test::Json start = PageStart(s.Get());
  const agenda_test::Json* refused = start.Find("refused");
  ASSERT_NE(refused, nullptr);
  EXPECT_TRUE(refused->boolean);
  bool alerted = false;
  for (const std::string& script : start.Strings("init"))
    alerted = alerted || script.rfind("alert(", 0) == 0;
  EXPECT_TRUE(alerted);
  EXPECT_NE(start.Strings("init").size(), 0u);
  const std::string second = s.Page().Browser().Latest();

  // Another tab (a rendering of its own, no earlier token) may not save the
  // booking of this one.
  s.Get();
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA", {{"EDVALOR", "150"}}), 303);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), before);
  start = PageStart(s.Get());
  EXPECT_NE(start.Find("refused"), nullptr);
  std::string other_tab;
  for (const std::string& script : start.Strings("init"))
    if (script.rfind("alert(", 0) == 0) other_tab = script;
  EXPECT_NE(other_tab.find("outra aba"), std::string::npos) << other_tab;

  // The rendering that followed the refused save, in the tab that started
  // the booking, saves it with the fee corrected.
  web::Request r;
  r.method = "POST";
  r.path = "/$/submit";
  r.body = "IW_PAGE=" + std::to_string(s.Page().SerialNumber()) + "&IW_TOKEN=" + second +
           "&IW_PREV=" + first + "&IW_ACTION=BTNSALVAAGENDA&EDVALOR=150";
  ASSERT_EQ(s.App().Handle(r).status, 303);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), before + 1);
  start = PageStart(s.Get());
  EXPECT_EQ(start.Find("refused"), nullptr);
}

}  // namespace
