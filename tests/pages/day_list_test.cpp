// The day list's rows and icons on a real test database, driven like a
// browser: each row says where its appointment stands (state, arrival, note,
// escaped); the trash icon cancels as the details dialog's "Desmarcar" does,
// the row kept; the "+" icon opens the agenda on that doctor, day and time
// ready to book; codes from the browser that are not slots of the listed day
// change nothing; one chooser serves the list and the day sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/UserSessionUnit.h"
#include "pages/agenda/uprincipal.h"
#include "pages/registry/upesqagenda.h"
#include "registry_test_support.h"

namespace {

using registry_test::Joined;
using registry_test::RegistrySession;
using registry_test::Rows;
using registry_test::Today;

std::string IsoDay(int days_from_today) {
  return rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() + days_from_today);
}

// Tomorrow, doctor 2 (DRA. BEATRIZ D'AVILA, the fourth by name) has slot 30
// at 11:00 for Maria Mistura.
const std::vector<std::string> kTomorrowOfDoctorTwo = {
    "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (20, 2, CURRENT_DATE + 1)",
    "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, "
    "SITUACAO) VALUES (30, 20, 6, '11:00', 'MC')",
};

TEST(DayListRows, StateArrivalAndNoteEscaped) {
  RegistrySession s(
      {"UPDATE HORASAGENDAMENTO SET ESTADO = 'chegou', HORACHEGADA = '14:12:40', "
       "OBS = 'Trazer <exames> & \"RX\"' WHERE CODHORAAGENDAMENTO = 10",
       "UPDATE HORASAGENDAMENTO SET ESTADO = 'atendimento' "
       "WHERE CODHORAAGENDAMENTO = 11"});
  const auto rows = Rows(s.Submit("BTNAGENDA"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[0].find("AMIL </td><td class=\"estado-atendimento\" >Em atendimento </td>"
                         "<td class=\"text-right\" > </td><td > </td><td>"),
            std::string::npos)
      << rows[0];
  EXPECT_NE(rows[2].find("UNIMED </td><td class=\"estado-chegou\" >Chegou </td>"
                         "<td class=\"text-right\" >14:12 </td>"
                         "<td >Trazer &lt;exames&gt; &amp; &quot;RX&quot; </td><td>"),
            std::string::npos)
      << rows[2];
}

TEST(DayListTrash, CancelsKeepingTheRowAndRefreshesTheList) {
  RegistrySession s;
  s.Submit("BTNAGENDA");
  auto& db = s.Database();
  const auto slots = db.Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO");
  const std::string html = s.Submit("BTNDESMARCALISTA", {{"EDCODLISTA", "10"}});
  ASSERT_NE(s.ActiveAs<Tfpesqagenda>(), nullptr);
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO"), slots);
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 10 "
                      "AND ESTADO = 'desmarcada' AND ESTADOEM IS NOT NULL AND CODPACIENTE = 1"),
            1);
  const auto rows = Rows(html);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[2].find("<td class=\"estado-desmarcada\" >Desmarcada </td>"), std::string::npos);
  // Its time is free for a new booking: the overlap check skips it.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE CODAGENDAMENTO = 10 AND "
                      "HORA = '14:30' AND (ESTADO IS NULL OR ESTADO <> 'desmarcada')"),
            0);
  // Again: already cancelled, nothing changes.
  const std::string again = s.Submit("BTNDESMARCALISTA", {{"EDCODLISTA", "10"}});
  EXPECT_NE(again.find("já estava desmarcada"), std::string::npos);
}

// Codes that are no slot of the listed day (today, doctor 1): nothing is
// cancelled, nothing asked of the agenda, a message in the page.
TEST(DayListIcons, ForgedCodesChangeNothing) {
  RegistrySession s(kTomorrowOfDoctorTwo);
  s.Submit("BTNAGENDA");
  auto& db = s.Database();
  const std::pair<const char*, const char*> cases[] = {
      {"", "não veio"},           {"abc", "não veio"},       {"0", "não veio"},
      {"-5", "não veio"},         {"10 OR 1=1", "não veio"}, {"99999999999", "não veio"},
      {"99999", "não está mais"}, {"30", "não está mais"},  // tomorrow's, of doctor 2
      {"13", "não está mais"},                              // no time: not listed
      {"12", "não tem consulta"},                           // free: nothing to cancel
  };
  for (const auto& [code, message] : cases) {
    for (const char* button : {"BTNDESMARCALISTA", "BTNMARCARLISTA"}) {
      if (std::string(code) == "12" && std::string(button) == "BTNMARCARLISTA") continue;
      const std::string html = s.Submit(button, {{"EDCODLISTA", code}});
      ASSERT_NE(s.ActiveAs<Tfpesqagenda>(), nullptr) << button << " " << code;
      EXPECT_NE(html.find(message), std::string::npos) << button << " " << code;
      EXPECT_EQ(s.Session().MarcarNoHorario.medico, 0) << code;
      EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE ESTADO = 'desmarcada' "
                          "OR ESTADOEM IS NOT NULL"),
                0)
          << button << " " << code;
    }
  }
}

TEST(DayListPlus, OpensTheAgendaOnThatDoctorDayAndTimeOnce) {
  RegistrySession s(kTomorrowOfDoctorTwo);
  s.Submit("BTNAGENDA");
  const std::string tomorrow = rtl::DateToStr(rtl::Date() + 1);
  const std::string html =
      s.Submit("BTNMOSTRALISTA", {{"EDDATALISTA", tomorrow}, {"CBMEDLISTA", "3"}});
  ASSERT_EQ(Rows(html).size(), 1u);
  std::vector<std::string> init;
  s.Submit("BTNMARCARLISTA", {{"EDCODLISTA", "30"}}, &init);
  ASSERT_NE(s.ActiveAs<Tfprincipal>(), nullptr);
  EXPECT_EQ(s.Session().QMedAgeFields.CODMEDICO.AsInteger(), 2);
  const std::string scripts = Joined(init);
  EXPECT_NE(scripts.find("BEATRIZ"), std::string::npos);
  const std::string book = "AgendaLugar.restaura(\"agendaDay\",\"" + IsoDay(1) +
                           "\",true);if (window.AgendaPronta) AgendaPronta.marcaNoHorario(\"" +
                           IsoDay(1) + "T11:00:00\");";
  EXPECT_NE(scripts.find(book), std::string::npos) << scripts;
  // After the booking place: nothing else moves the calendar.
  EXPECT_EQ(scripts.find("restaura", scripts.find(book) + book.size()), std::string::npos);
  // Once: F5 shows the calendar, without asking to book again.
  s.Get(&init);
  EXPECT_EQ(Joined(init).find("marcaNoHorario"), std::string::npos);
}

TEST(DayListChooser, OneChooserServesTheListAndTheSheet) {
  RegistrySession s;
  std::string html = s.Submit("BTNAGENDA");
  EXPECT_EQ(html.find("EDFOLHADATA"), std::string::npos);
  EXPECT_EQ(html.find("CBFOLHAMEDICO"), std::string::npos);
  EXPECT_NE(html.find("id=\"BTNFOLHADIA\""), std::string::npos);
  EXPECT_NE(html.find("<option value=\"4\">Todos os médicos</option>"), std::string::npos) << html;
  // "Todos os médicos" is for the sheet: the list stays on its doctor.
  html = s.Submit("BTNMOSTRALISTA", {{"EDDATALISTA", Today()}, {"CBMEDLISTA", "4"}});
  EXPECT_NE(html.find("um médico por vez"), std::string::npos);
  EXPECT_NE(html.find(">Agenda " + Today() + " - DR. ANTÔNIO TESTE</span>"), std::string::npos);
  EXPECT_EQ(Rows(html).size(), 3u);
  // The sheet reads the same date field.
  const auto reply = s.Async("BTNFOLHADIA", "DoOnAsyncClick",
                             {{"EDDATALISTA", "31/02/2030"}, {"CBMEDLISTA", "4"}});
  EXPECT_NE(Joined(reply.scripts).find("dd/mm/aaaa"), std::string::npos);
}

}  // namespace
