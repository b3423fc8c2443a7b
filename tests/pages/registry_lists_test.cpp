// The doctor list, the day agenda list, the settings page and the agenda
// page's navigation, on a real test database, driven like a browser.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/UserSessionUnit.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/whatsapp.h"
#include "pages/registry/uconf.h"
#include "pages/registry/upesqagenda.h"
#include "pages/registry/upesqmedicos.h"
#include "pages/registry/upesqpacientes.h"
#include "registry_test_support.h"

namespace {

using registry_test::Count;
using registry_test::InputValue;
using registry_test::Joined;
using registry_test::ListRow;
using registry_test::RegistrySession;
using registry_test::Rows;
using registry_test::TableBody;
using registry_test::Today;

// ------------------------------------------------------------ doctor list

TEST(DoctorList, RowsWithTheFeeInTwoDecimals) {
  RegistrySession s;
  // From the agenda page, the doctors button opens the doctor list; the registry fixture holds
  // four doctors, so four rows are expected.
  const std::string html = s.Submit("BTNMEDICOS");
  ASSERT_NE(s.ActiveAs<Tfpesqmedicos>(), nullptr);
  EXPECT_EQ(Rows(html).size(), 4u);
  // Rows are checked inside the table body only, so that the same text elsewhere on the page
  // cannot satisfy the check.
  const std::string body = TableBody(html);
  const std::pair<std::string, std::string> rows[] = {
      {"1", "<td  >DR. ANTÔNIO TESTE </td><td > </td><td class=\"text-right\" >150,00 </td>"},
      {"2", "<td  >DRA. BEATRIZ D&#39;AVILA </td><td > </td><td class=\"text-right\" >150,50 </td>"},
      {"3", "<td  >DR. SEM VALOR </td><td >(11) 5555-0000 </td><td class=\"text-right\" > </td>"},
  };
  // Each row is matched whole, cells plus the click handler carrying the doctor's code, so a row
  // with the right cells but the wrong code fails.
  for (const auto& [code, cells] : rows)
    EXPECT_NE(body.find(ListRow(code, cells, "setaMedico")), std::string::npos) << code;
  // The fourth doctor's apostrophe and angle brackets come out as HTML entities, and a fee of 0.05
  // still shows two decimals, 0,05.
  EXPECT_NE(
      body.find(
          "<td  >DR. O&#39;NEIL &lt;b&gt; </td><td > </td><td class=\"text-right\" >0,05 </td>"),
      std::string::npos);
  // Enter in the filter clicks BTNPESQ, which is not a control of this page.
  EXPECT_NE(
      html.find("onkeyup=\"if (event.keyCode == 13)\n{\n   BTNPESQ.click();\n} \nreturn true;\""),
      std::string::npos);
}

TEST(DoctorList, ReadOncePerSessionAndEachVisitIsANewPage) {
  RegistrySession s;
  s.Submit("BTNMEDICOS");
  auto* first = s.ActiveAs<Tfpesqmedicos>();
  ASSERT_NE(first, nullptr);
  // This insert goes straight to the database after the first visit and does not pass through the
  // session.
  s.Database().Exec(
      "INSERT INTO MEDICOS (CODMEDICO, NOME, VALORCONSULTA) VALUES (5, 'DR. NOVO', 200)");
  // Back returns to the agenda page, so the next click builds the doctor list again.
  s.Submit("BTNVOLTAR");
  ASSERT_NE(s.ActiveAs<Tfprincipal>(), nullptr);
  const std::string html = s.Submit("BTNMEDICOS");
  ASSERT_NE(s.ActiveAs<Tfpesqmedicos>(), nullptr);
  EXPECT_EQ(Rows(html).size(), 4u);  // the session's list, read at the first visit
  EXPECT_EQ(html.find("DR. NOVO"), std::string::npos);
}

TEST(DoctorList, NoDoctorsGiveTheEmptyText) {
  // The empty fixture has no doctors, so the grid must come out empty instead of failing.
  testdb::TestDatabase database(testdb::Fixture::kEmpty);
  web::TIWApplication app;
  app.SetData(
      std::make_unique<TIWUserSession>(database.Path(), database.User(), database.Password()));
  web::CurrentApplicationScope scope(&app);
  // The page is built directly, without a request, so that its template hook can be called on its
  // own; the scope above makes this application the current one.
  auto* page = new Tfpesqmedicos(&app);
  page->IWAppFormCreate();
  std::string value;
  // The lower-case grid tag is answered with an empty value when there are no doctors.
  page->IWTemplateProcessorHTML1UnknownTag("gridpesq", value);
  EXPECT_EQ(value, "");
  // An unknown tag leaves the value empty as well.
  page->IWTemplateProcessorHTML1UnknownTag("OUTRA", value);
  EXPECT_EQ(value, "");
}

// --------------------------------------------------------- day agenda list

TEST(DayList, TodaysAgendaOfDoctorOneInTimeOrder) {
  RegistrySession s;
  // With no date or doctor chosen, the list shows today's agenda of doctor 1.
  const std::string html = s.Submit("BTNAGENDA");
  ASSERT_NE(s.ActiveAs<Tfpesqagenda>(), nullptr);
  EXPECT_NE(html.find(">Agenda " + Today() + " - DR. ANTÔNIO TESTE</span>"), std::string::npos);
  const auto rows = Rows(html);
  ASSERT_EQ(rows.size(), 3u);  // the slot without time gives no row
  // The prefix shared by the right-aligned cells that the expected rows are built from.
  const std::string cell = "<td class=\"text-right\" >";
  // The two buttons, then the WhatsApp mark of a booked slot (greyed out
  // with the reason when the patient has no mobile number).
  auto buttons = [](const std::string& cod, const std::string& whatsapp_reason = "") {
    // `cod` is the slot's code, and both buttons call setaProd with it; a WhatsApp mark is added
    // only when a reason is given, so a free slot gets none.
    return "<td><button type=\"button\" data-toggle=\"modal\" data-target=\"#cadagenda\" "
           "class=\"btn btn-info btn-sm\" onclick=\"return setaProd(" +
           cod +
           ", 'alterar')\"><i class=\"fa fa-plus\"></i></button>&nbsp;<button type=\"button\" "
           "class=\"btn btn-danger btn-sm\" onclick=\"return setaProd(" +
           cod + ", 'alterar')\"><i class=\"fa fa-trash-o\"></i></button>" +
           (whatsapp_reason.empty() ? std::string()
                                    : pages::WhatsAppRowHtml({"", whatsapp_reason})) +
           "</td></tr>\r\n";
  };
  // After the plan: the state, the arrival time and the note (none yet).
  const std::string booked =
      "<td class=\"estado-marcada\" >Marcada </td>" + cell + " </td><td > </td>";
  // A free slot has no state class and an empty state cell.
  const std::string free = "<td > </td>" + cell + " </td><td > </td>";
  // Rows follow the slot times: 08:05, then 10:00, then 14:30.
  EXPECT_EQ(rows[0], "<tr class=\"gradeX\">" + cell + "08:05 </td>" + cell + "ANA SOUZA </td>" +
                         cell + " </td>" + cell + "RETORNO </td>" + cell + "AMIL </td>" + booked +
                         buttons("11", "O paciente não tem celular nem telefone cadastrado."));
  EXPECT_EQ(rows[1], "<tr class=\"gradeX\">" + cell + "10:00 </td>" + cell + " </td>" + cell +
                         " </td>" + cell + " </td>" + cell + " </td>" + free + buttons("12"));
  EXPECT_EQ(
      rows[2],
      "<tr class=\"gradeX\">" + cell + "14:30 </td>" + cell + "MARIA D&#39;AVILA </td>" + cell +
          "(11) 3333-4444 </td>" + cell + "CONSULTA </td>" + cell + "UNIMED </td>" + booked +
          buttons("10", "O telefone (11) 3333-4444 é fixo: o WhatsApp precisa de um celular."));
  // Found, not created.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM AGENDAMENTO"), 2);
  // The booking modal that the row buttons open is part of the page.
  EXPECT_NE(html.find("id=\"cadagenda\""), std::string::npos);
}

// Any day and doctor: the date field and the doctor choice (today and doctor
// 1 by default) show another day agenda; a date that is not one is refused
// with a message, keeping what was typed and the list shown.
TEST(DayList, AnyDayAndDoctorFromTheDateFieldAndTheDoctorChoice) {
  RegistrySession s;
  std::string html = s.Submit("BTNAGENDA");
  ASSERT_NE(s.ActiveAs<Tfpesqagenda>(), nullptr);
  EXPECT_NE(html.find("value=\"" + Today() + "\""), std::string::npos);
  // Doctors by name: DR. ANTÔNIO TESTE (1), DR. O'NEIL (4), DR. SEM VALOR (3),
  // DRA. BEATRIZ D'AVILA (2).
  EXPECT_NE(html.find("<option value=\"0\" selected"), std::string::npos) << html;
  // The doctor choice's values are positions in the name-ordered list, not doctor codes: 0 is DR.
  // ANTÔNIO TESTE (code 1), and 3, used below, is DRA. BEATRIZ D'AVILA (code 2).
  html = s.Submit("BTNMOSTRALISTA", {{"EDDATALISTA", "15/01/2030"}, {"CBMEDLISTA", "0"}});
  EXPECT_NE(html.find(">Agenda 15/01/2030 - DR. ANTÔNIO TESTE</span>"), std::string::npos);
  auto rows = Rows(html);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find(">MARIA D&#39;AVILA </td>"), std::string::npos);
  html = s.Submit("BTNMOSTRALISTA", {{"EDDATALISTA", "15/01/2030"}, {"CBMEDLISTA", "3"}});
  EXPECT_NE(html.find(">Agenda 15/01/2030 - DRA. BEATRIZ D&#39;AVILA</span>"), std::string::npos)
      << html;
  // Doctor 2 has no slots on that day, so the heading changes and no rows are listed.
  EXPECT_TRUE(Rows(html).empty());

  // An impossible date is refused: the message shows, the field keeps 31/02/2030, and the heading
  // still names the list shown before.
  html = s.Submit("BTNMOSTRALISTA", {{"EDDATALISTA", "31/02/2030"}, {"CBMEDLISTA", "0"}});
  EXPECT_NE(html.find("Data inválida"), std::string::npos);
  EXPECT_NE(html.find("value=\"31/02/2030\""), std::string::npos);
  EXPECT_NE(html.find(">Agenda 15/01/2030 - DRA. BEATRIZ D&#39;AVILA</span>"), std::string::npos);
}

TEST(DayList, OpensOnTheDoctorTheCalendarShows) {
  RegistrySession s;
  // Opening the calendar of doctor 2 on the agenda page makes it the doctor the day list opens on.
  s.Submit("BTNABREAG", {{"EDCODMEDAG", "2"}});
  ASSERT_NE(s.ActiveAs<Tfprincipal>(), nullptr);
  const std::string html = s.Submit("BTNAGENDA");
  EXPECT_NE(html.find(">Agenda " + Today() + " - DRA. BEATRIZ D&#39;AVILA</span>"),
            std::string::npos);
  // Back: the agenda page shows the doctor opened last again.
  std::vector<std::string> init;
  // `init` receives the reply's load-time scripts, which draw the agenda page's calendar again.
  s.Submit("BTNVOLTAR", {}, &init);
  ASSERT_NE(s.ActiveAs<Tfprincipal>(), nullptr);
  // The session remembers the doctor opened last, and the calendar scripts name that doctor.
  EXPECT_EQ(s.Session().QMedAgeFields.CODMEDICO.AsInteger(), 2);
  EXPECT_NE(Joined(init).find("BEATRIZ"), std::string::npos);
}

TEST(DayList, ADayWithoutAgendaIsCreatedOnceAndListsNothing) {
  // Without the registry rows, doctor 1 has no agenda today, so the visit has to create one.
  RegistrySession s({}, /*registryRows=*/false);
  const std::string html = s.Submit("BTNAGENDA");
  ASSERT_NE(s.ActiveAs<Tfpesqagenda>(), nullptr);
  EXPECT_TRUE(Rows(html).empty());
  auto& db = s.Database();
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM AGENDAMENTO WHERE CODMEDICO=1 AND DATA=CURRENT_DATE"),
            1);
  // The new agenda takes code 2, so the fixture's single agenda row is the only one before it.
  EXPECT_EQ(
      db.Scalar("SELECT CODAGENDAMENTO FROM AGENDAMENTO WHERE CODMEDICO=1 AND DATA=CURRENT_DATE"),
      2);
  s.Submit("BTNVOLTAR");
  s.Submit("BTNAGENDA");
  // The second visit finds the agenda created by the first, so the table still holds 2 rows.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM AGENDAMENTO"), 2);
}

TEST(DayList, EachVisitReadsTheSlotsAsTheyStandNow) {
  RegistrySession s;
  EXPECT_EQ(Rows(s.Submit("BTNAGENDA")).size(), 3u);
  s.Submit("BTNVOLTAR");
  // A slot is added to today's agenda (agenda 10) while the agenda page is shown, between two
  // visits.
  s.Database().Exec(
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, "
      "SITUACAO) "
      "VALUES (20, 10, 6, '16:45', 'MC')");
  // The list is read again on each visit, so the new 16:45 slot shows last in time order.
  const auto rows = Rows(s.Submit("BTNAGENDA"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NE(rows[3].find(">16:45 </td>"), std::string::npos);
  EXPECT_NE(rows[3].find(">Maria Mistura </td>"), std::string::npos);
}

TEST(DayList, NoRowsForADayWhoseSlotsHaveNoTime) {
  // Every slot of today's agenda loses its time, and slots without a time give no row.
  RegistrySession s({"UPDATE HORASAGENDAMENTO SET HORA = NULL WHERE CODAGENDAMENTO = 10"});
  const std::string html = s.Submit("BTNAGENDA");
  EXPECT_TRUE(Rows(html).empty());
  // The page hook is called outside a request, so this application must be made current first.
  web::CurrentApplicationScope scope(&s.App());
  std::string value;
  // Asked for directly, the grid tag is empty too.
  s.ActiveAs<Tfpesqagenda>()->IWTemplateProcessorHTML1UnknownTag("GRIDAGENDA", value);
  EXPECT_EQ(value, "");
}

// ------------------------------------------------------------ settings

// On the settings page, saves the hours typed; returns the load-time
// scripts of the reply, joined.
std::string SaveHours(RegistrySession& s, const std::string& start, const std::string& end) {
  // SaveHours first opens the settings page from the agenda page, then saves from it.
  s.Submit("BTNCONF");
  std::vector<std::string> init;
  s.Submit("BTNSALVAR", {{"EDHORAI", start}, {"EDHORAF", end}}, &init);
  return Joined(init);
}

TEST(Settings, BackTakesTheHoursIntoTheSessionOnly) {
  RegistrySession s;
  std::string html = s.Submit("BTNCONF");
  ASSERT_NE(s.ActiveAs<Tfconf>(), nullptr);
  EXPECT_EQ(InputValue(html, "EDHORAI"), "08:00:00");
  EXPECT_EQ(InputValue(html, "EDHORAF"), "18:00:00");
  std::vector<std::string> init;
  // Back sends a start time without seconds; the session stores it with seconds, as 07:30:00.
  s.Submit("BTNVOLTAR", {{"EDHORAI", "07:30"}, {"EDHORAF", "18:00:00"}}, &init);
  ASSERT_NE(s.ActiveAs<Tfprincipal>(), nullptr);
  EXPECT_EQ(s.Session().QconfHORAINICIAL.AsString(), "07:30:00");
  // The settings dataset is left in edit, so the change lives only in this session until Save.
  EXPECT_EQ(s.Session().Qconf.State(), db::dsEdit);
  EXPECT_NE(Joined(init).find("07:30"), std::string::npos);  // the calendar of this session
  // The database still holds the fixture's 08:00:00.
  EXPECT_EQ(s.Database().Text("SELECT HORAINICIAL FROM CONFIGURACOES"), "08:00:00");
  // A new visit shows the session's hours.
  html = s.Submit("BTNCONF");
  EXPECT_EQ(InputValue(html, "EDHORAI"), "07:30:00");
  // Back without changes leaves the record as it was.
  s.Submit("BTNVOLTAR");
  EXPECT_EQ(s.Session().QconfHORAINICIAL.AsString(), "07:30:00");
}

TEST(Settings, SaveStoresTheHoursForNewSessions) {
  RegistrySession s;
  const std::string init = SaveHours(s, "07:00", "19:30");
  ASSERT_NE(s.ActiveAs<Tfconf>(), nullptr);
  EXPECT_NE(init.find("Horários salvos"), std::string::npos);
  auto& db = s.Database();
  EXPECT_EQ(db.Text("SELECT HORAINICIAL FROM CONFIGURACOES"), "07:00:00");
  EXPECT_EQ(db.Text("SELECT HORAFINAL FROM CONFIGURACOES"), "19:30:00");
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM CONFIGURACOES"), 1);
  // A second session reads the settings afresh, so it proves that the hours reached the database.
  TIWUserSession other(db.Path(), db.User(), db.Password());
  EXPECT_EQ(other.QconfHORAINICIAL.AsString(), "07:00:00");
}

TEST(Settings, AStartAfterTheEndIsRefused) {
  RegistrySession s;
  const std::string init = SaveHours(s, "19:00", "08:00");
  ASSERT_NE(s.ActiveAs<Tfconf>(), nullptr);
  // The refusal names both hours in their stored form, with seconds.
  EXPECT_NE(init.find("A hora inicial (19:00:00) deve ser anterior à hora final (08:00:00)."),
            std::string::npos)
      << init;
  EXPECT_EQ(s.Database().Text("SELECT HORAINICIAL FROM CONFIGURACOES"), "08:00:00");
}

TEST(Settings, ATextThatIsNotATimeIsRefusedAndKept) {
  RegistrySession s;
  s.Submit("BTNCONF");
  std::vector<std::string> init;
  // An impossible time on Back keeps the settings page open and names the field in the message.
  const std::string html =
      s.Submit("BTNVOLTAR", {{"EDHORAI", "25:99"}, {"EDHORAF", "17:00"}}, &init);
  ASSERT_NE(s.ActiveAs<Tfconf>(), nullptr);  // not released
  EXPECT_NE(Joined(init).find("Hora inicial: "), std::string::npos);
  // The rejected text is shown exactly as typed, while the valid end time comes back with seconds.
  EXPECT_EQ(InputValue(html, "EDHORAI"), "25:99");
  EXPECT_EQ(InputValue(html, "EDHORAF"), "17:00:00");
  // Once the start time is valid, Back leaves for the agenda page.
  s.Submit("BTNVOLTAR", {{"EDHORAI", "09:00"}});
  EXPECT_NE(s.ActiveAs<Tfprincipal>(), nullptr);
}

TEST(Settings, WithoutASettingsRowSavingInsertsOne) {
  RegistrySession s({"DELETE FROM CONFIGURACOES"});
  std::string html = s.Submit("BTNCONF");
  // With no settings row, both hour fields open empty.
  EXPECT_EQ(InputValue(html, "EDHORAI"), "");
  EXPECT_EQ(InputValue(html, "EDHORAF"), "");
  s.Submit("BTNSALVAR", {{"EDHORAI", "09:00"}, {"EDHORAF", "17:00"}});
  auto& db = s.Database();
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM CONFIGURACOES"), 1);
  // Saving inserts the only row, keyed from the generator, which was at 1.
  EXPECT_EQ(db.Scalar("SELECT CODCONF FROM CONFIGURACOES"), 2);  // GEN_CONFIGURACOES was at 1
}

// ------------------------------------------------------------ navigation

TEST(Navigation, EveryVisitIsANewPageAndBackShowsTheAgendaPage) {
  RegistrySession s;
  struct Case {
    const char* button;
    bool (*is)(web::TIWAppForm*);
  };
  const Case cases[] = {
      {"BTNPACIENTES",
       [](web::TIWAppForm* f) { return dynamic_cast<Tfpesqpacientes*>(f) != nullptr; }},
      {"LKPACI", [](web::TIWAppForm* f) { return dynamic_cast<Tfpesqpacientes*>(f) != nullptr; }},
      {"BTNMEDICOS", [](web::TIWAppForm* f) { return dynamic_cast<Tfpesqmedicos*>(f) != nullptr; }},
      {"BTNAGENDA", [](web::TIWAppForm* f) { return dynamic_cast<Tfpesqagenda*>(f) != nullptr; }},
      {"BTNCONF", [](web::TIWAppForm* f) { return dynamic_cast<Tfconf*>(f) != nullptr; }},
  };
  // The first request opens the agenda page that every button is clicked from.
  s.Get();
  for (const Case& c : cases) {
    s.Submit(c.button);
    web::TIWAppForm* first = s.Active();
    EXPECT_TRUE(c.is(first)) << c.button;
    // The serial number identifies the page instance, so the second visit can be told apart from
    // the first.
    const long serial = first->SerialNumber();
    s.Submit("BTNVOLTAR");
    EXPECT_NE(s.ActiveAs<Tfprincipal>(), nullptr) << c.button;
    s.Submit(c.button);
    EXPECT_TRUE(c.is(s.Active())) << c.button;
    // A different serial means a new page, not the one kept from the first visit.
    EXPECT_NE(s.Active()->SerialNumber(), serial) << c.button;
    s.Submit("BTNVOLTAR");
  }
}

}  // namespace
