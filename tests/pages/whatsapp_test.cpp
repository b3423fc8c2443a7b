// "Confirmar por WhatsApp": the wa.me address for a table of phones as the
// desk types them, the message read back after URL decoding, the details
// dialog's link from a real database, and the day list's link per row.
#include <gtest/gtest.h>

#include <string>

#include "agenda_test_support.h"
#include "pages/common/whatsapp.h"
#include "pages/common/whatsapp_links.h"
#include "rtl/datetime.h"
#include "web/server/http_util.h"

namespace {

using agenda_test::AgendaSession;

pages::Appointment Sample(std::string mobile, std::string home) {
  pages::Appointment a;
  a.clinic = "Clínica São Lucas";
  a.patient = "Maria D'Ávila & Filhos";
  a.mobile = std::move(mobile);
  a.home = std::move(home);
  a.day = rtl::EncodeDate(2026, 12, 14);
  a.time = rtl::EncodeTime(8, 5, 0);
  a.doctor = "Dr. Antônio";
  return a;
}

TEST(WhatsApp, AddressForEachPhoneAsTyped) {
  struct Case {
    const char* mobile;
    const char* home;
    const char* number;  // "" when there is no link
    const char* reason;  // part of the reason when there is no link
  };
  const Case cases[] = {
      {"(11) 95667-1063", "", "5511956671063", ""},
      {"11956671063", "", "5511956671063", ""},
      {"+55 11 95667-1063", "", "5511956671063", ""},
      {"011 95667-1063", "", "5511956671063", ""},
      {"", "(21) 99876-5432", "5521998765432", ""},                // the home phone when no mobile
      {"(11) 3333-4444", "(21) 99876-5432", "5521998765432", ""},  // a landline in the mobile field
      {"", "", "", "não tem celular nem telefone"},
      {"", "3333-4444", "", "é fixo"},  // 8-digit landline
      {"(11) 3333-4444", "", "", "é fixo"},
      {"95667-1063", "", "", "sem DDD"},
      {"12345", "", "", "não é um celular válido"},
      {"(10) 95667-1063", "", "", "não é um celular válido"},  // no DDD ends in 0
  };
  for (const Case& c : cases) {
    const pages::WhatsAppLink link = pages::ConfirmationLink(Sample(c.mobile, c.home));
    if (*c.number) {
      const std::string prefix = std::string("https://wa.me/") + c.number + "?text=";
      EXPECT_EQ(link.href.substr(0, prefix.size()), prefix) << c.mobile << " | " << c.home;
      EXPECT_EQ(link.reason, "");
    } else {
      EXPECT_EQ(link.href, "") << c.mobile << " | " << c.home;
      EXPECT_NE(link.reason.find(c.reason), std::string::npos) << link.reason;
    }
  }
}

TEST(WhatsApp, MessageIsUrlEncodedAndReadsBack) {
  const pages::WhatsAppLink link = pages::ConfirmationLink(Sample("(11) 95667-1063", ""));
  const std::string encoded = link.href.substr(link.href.find("?text=") + 6);
  // Only unreserved characters and %XX escapes: nothing can end the address.
  for (char c : encoded)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) ||
                std::string("-._~%").find(c) != std::string::npos)
        << encoded;
  const auto decoded = web::http_util::PercentDecode(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded,
            "Olá, Maria D'Ávila & Filhos! A Clínica São Lucas confirma sua consulta com Dr. "
            "Antônio em 14/12/2026 (segunda-feira), às 08:05. Por favor, responda esta mensagem "
            "para confirmar ou remarcar.");
  EXPECT_NE(encoded.find("%26"), std::string::npos);             // &
  EXPECT_NE(encoded.find("Ol%C3%A1%2C%20"), std::string::npos);  // "Olá, "
}

TEST(WhatsApp, RowHtmlEscapesAndDisables) {
  const std::string on = pages::WhatsAppRowHtml({"https://wa.me/55?text=a%20b", ""});
  EXPECT_NE(on.find("<a class=\"btn btn-success btn-sm clinica-whatsapp\" target=\"_blank\""),
            std::string::npos);
  EXPECT_NE(on.find("href=\"https://wa.me/55?text=a%20b\""), std::string::npos);
  const std::string off = pages::WhatsAppRowHtml({"", "O telefone <b> é fixo"});
  EXPECT_EQ(off.find("<a "), std::string::npos);
  EXPECT_EQ(off.find("<button"), std::string::npos);
  EXPECT_NE(off.find("title=\"O telefone &lt;b&gt; é fixo\""), std::string::npos) << off;
}

TEST(WhatsApp, DetailsDialogLinkFromTheDatabase) {
  AgendaSession s(testdb::Fixture::kSmall,
                  {"UPDATE PACIENTES SET CELULAR = '(11) 95667-1063' WHERE CODPACIENTE = 1"});
  s.Get();
  s.Click("BTNMOSTRAAG", {{"EDCOD", "1"}});
  agenda_test::AsyncReply reply = s.Click("BTNLINKWHATSAPP");
  ASSERT_EQ(reply.scripts.size(), 1u) << reply.alert;
  EXPECT_EQ(reply.scripts[0].rfind("clinicaWhatsApp(\"https://wa.me/5511956671063?text=", 0), 0u)
      << reply.scripts[0];
  const std::string& script = reply.scripts[0];
  const auto decoded = web::http_util::PercentDecode(
      script.substr(script.find("?text=") + 6, script.find("\", \"") - script.find("?text=") - 6));
  ASSERT_TRUE(decoded);
  EXPECT_NE(decoded->find("Olá, MARIA D'AVILA!"), std::string::npos) << *decoded;
  EXPECT_NE(decoded->find("15/01/2030 (terça-feira), às 09:00"), std::string::npos) << *decoded;
  EXPECT_NE(decoded->find("DR. ANTÔNIO TESTE"), std::string::npos) << *decoded;

  // A time without patient, and an EDCOD that is no number: disabled, with the reason.
  reply = s.Click("BTNLINKWHATSAPP", {{"EDCOD", "2"}});
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_EQ(reply.scripts[0], "clinicaWhatsApp(\"\", \"Este horário não tem paciente.\");");
  reply = s.Click("BTNLINKWHATSAPP", {{"EDCOD", "1 OR 1=1"}});
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_EQ(reply.scripts[0].rfind("clinicaWhatsApp(\"\", ", 0), 0u);
}

TEST(WhatsApp, DayListLinksPerBookedSlot) {
  AgendaSession s(testdb::Fixture::kSmall,
                  {"UPDATE PACIENTES SET FONE = '(11) 3333-4444' WHERE CODPACIENTE = 1"});
  const auto links = pages::DayWhatsAppLinks(s.Session(), 1);
  ASSERT_EQ(links.size(), 1u);  // slot 2 has no patient
  ASSERT_EQ(links.count(1), 1u);
  EXPECT_EQ(links.at(1).href, "");
  EXPECT_NE(links.at(1).reason.find("é fixo"), std::string::npos);
}

}  // namespace
