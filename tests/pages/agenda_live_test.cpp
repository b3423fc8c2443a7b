// The agenda page's side of the live calendar and of the closed days, on a
// real database: a save and a state change announce the doctor; the refresh
// event hands the calendar the doctor's events again (escaped as the set-up
// script writes them) and refuses a doctor that is not one; a time chosen on
// a closed day asks first and goes on once the day is confirmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agenda_test_support.h"
#include "pages/agenda/agenda_scripts.h"
#include "rtl/datetime.h"
#include "web/server/live_topics.h"

namespace {

using agenda_test::AgendaSession;
using agenda_test::AsyncReply;

std::uint64_t Changes(int doctor) {
  return web::LiveTopics::Shared().Counter("medico-" + std::to_string(doctor));
}

TEST(AgendaLive, ASaveAnnouncesItsDoctorAndTheRefreshHandsTheEventsAgain) {
  AgendaSession s;
  s.Get();
  const std::uint64_t before = Changes(1);
  const std::uint64_t other = Changes(2);
  const std::string day = rtl::DateToStr(rtl::Date() + 7);
  ASSERT_EQ(s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:30"}}).alert, "");
  ASSERT_EQ(s.Click("BTNCADAGENDA", {{"EDCODPAC", "3"}}).alert, "");
  EXPECT_EQ(Changes(1), before);  // nothing stored yet
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA"), 303);
  EXPECT_EQ(Changes(1), before + 1);
  EXPECT_EQ(Changes(2), other);

  const AsyncReply reply = s.Click("BTNATUALIZAAG", {{"EDAOVIVO", "1"}});
  ASSERT_EQ(reply.alert, "");
  const auto found =
      std::find_if(reply.scripts.begin(), reply.scripts.end(),
                   [](const std::string& t) { return t.rfind("AgendaAoVivo", 0) == 0; });
  ASSERT_NE(found, reply.scripts.end());
  const std::string& script = *found;
  const std::string head = "AgendaAoVivo.eventos(1, " + std::to_string(before + 1) + ", [";
  EXPECT_EQ(script.rfind(head, 0), 0u) << script;
  EXPECT_NE(script.find("\t\t\t\ttitle: \"ANA SOUZA\","), std::string::npos) << script;
  EXPECT_EQ(script.substr(script.size() - 3), "]);");
  EXPECT_TRUE(reply.Updated("LBESTADOS"));

  // Not a doctor: refused with a message, no events.
  for (const char* forged : {"999", "1 OR 1=1", "", "-5"}) {
    const AsyncReply refused = s.Click("BTNATUALIZAAG", {{"EDAOVIVO", forged}});
    EXPECT_NE(refused.alert, "") << forged;
    for (const std::string& t : refused.scripts)
      EXPECT_EQ(t.find("AgendaAoVivo"), std::string::npos) << forged;
  }
}

TEST(AgendaLive, AStateChangeAnnouncesTheDoctorOfTheAppointment) {
  AgendaSession s;
  s.Get();
  const std::uint64_t before = Changes(1);
  ASSERT_EQ(s.Click("BTNMUDAESTADO", {{"EDCOD", "1"}, {"EDESTADO", "chegou"}}).alert, "");
  EXPECT_EQ(Changes(1), before + 1);
  // An appointment that does not exist changes nothing and announces nothing.
  EXPECT_NE(s.Click("BTNMUDAESTADO", {{"EDCOD", "777"}, {"EDESTADO", "chegou"}}).alert, "");
  EXPECT_EQ(Changes(1), before + 1);
}

TEST(AgendaClosedDays, ATimeOnAClosedDayIsBookedOnlyOnceTheDayIsConfirmed) {
  AgendaSession s(testdb::Fixture::kSmall,
                  {"UPDATE CONFIGURACOES SET DIASATENDIMENTO = '0111111'"});
  s.Get();
  rtl::TDateTime sunday = rtl::Date() + 1;
  while (rtl::DayOfWeek(sunday) != 1) sunday += 1;
  const std::string day = rtl::DateToStr(sunday);

  AsyncReply reply = s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:00"}});
  ASSERT_EQ(reply.alert, "");
  EXPECT_EQ(reply.scripts,
            (std::vector<std::string>{"confirmaDiaFechado(\"A clínica não atende em " + day +
                                      " (domingo). Marcar mesmo assim?\", \"" + day + "\");"}));
  // Confirmed for another day: asked again.
  reply =
      s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:00"}, {"EDDIAFECHADO", "01/01/2030"}});
  EXPECT_EQ(reply.scripts.size(), 1u);
  // Confirmed: the search dialog opens.
  reply = s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:00"}, {"EDDIAFECHADO", day}});
  EXPECT_NE(std::find(reply.scripts.begin(), reply.scripts.end(), agenda::kShowSearchDialog),
            reply.scripts.end());
  // A working day is not asked about.
  reply =
      s.Click("BTNJANPAC",
              {{"DATAAG", rtl::DateToStr(sunday + 1)}, {"HORAAG", "10:00"}, {"EDDIAFECHADO", ""}});
  EXPECT_NE(std::find(reply.scripts.begin(), reply.scripts.end(), agenda::kShowSearchDialog),
            reply.scripts.end());
}

}  // namespace
