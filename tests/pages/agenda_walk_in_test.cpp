// The walk-in patient form of the agenda page's search dialog against a real
// database: the form filled from the search, the refusals of the registration
// page, the same-patient warning, and the saved patient going on to the
// booking of the chosen time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agenda_test_support.h"
#include "rtl/datetime.h"

namespace {

using agenda_test::AgendaSession;
using agenda_test::AsyncReply;

// Ends every script with a newline, so a search across script boundaries can't join two scripts
// into a false match.
std::string Joined(const std::vector<std::string>& scripts) {
  std::string all;
  for (const std::string& s : scripts) all += s + "\n";
  return all;
}

// A session with a time chosen a week ahead and "davila" searched.
void StartBooking(AgendaSession& s, const std::string& searched) {
  // Loads the page first so the session has a form to click on.
  s.Get();
  // An empty alert means the chosen date and time were accepted; every later step books this slot.
  ASSERT_EQ(s.Click("BTNJANPAC", {{"DATAAG", rtl::DateToStr(rtl::Date() + 7)}, {"HORAAG", "10:30"}})
                .alert,
            "");
  // Leaves the dialog's search box holding the given text, which the walk-in form is filled from.
  s.Click("BTNPESQPAC", {{"EDPESQPAC", searched}});
}

TEST(AgendaWalkIn, TheFormStartsWithTheSearchedNameAndThePlansByName) {
  AgendaSession s;
  StartBooking(s, "zé ninguém");
  // The search text is sent again with the click because the form is filled from this value, not
  // from the earlier search.
  AsyncReply reply = s.Click("BTNNOVOPACAG", {{"EDPESQPAC", "zé ninguém"}});
  EXPECT_EQ(reply.alert, "");
  EXPECT_NE(reply.Html("EDNOVONOME").find("value=\"zé ninguém\""), std::string::npos);
  // The mobile must be empty when a name was searched, since one typed text fills only one field.
  EXPECT_NE(reply.Html("EDNOVOCEL").find("value=\"\""), std::string::npos);
  EXPECT_NE(Joined(reply.scripts).find("mostraNovoPaciente();"), std::string::npos);
  // Plans listed by name: AMIL, PARTICULAR, UNIMED, after "Sem convênio".
  const std::string html = s.Get();
  // The plan list is read from a full page load, not from the async reply.
  const std::size_t at = html.find("id=\"LKNOVOCONV\"");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the select's id to the first closing select tag after it, so options of other
  // selects can't change the order checks.
  const std::string select = html.substr(at, html.find("</select>", at) - at);
  EXPECT_LT(select.find("Sem convênio"), select.find("AMIL"));
  EXPECT_LT(select.find("AMIL"), select.find("PARTICULAR"));
  EXPECT_LT(select.find("PARTICULAR"), select.find("UNIMED"));
  // Digits searched go to the mobile instead, and a date to the birth date.
  struct Searched {
    const char* typed;
    const char* nome;
    const char* cel;
    const char* nasc;
  };
  // Only a full dd/mm/yyyy date counts as a birth date, after trimming spaces; "1/5/1980" has
  // one-digit parts, so it is treated as digits and goes to the mobile.
  const Searched searched[] = {
      {"99876", "", "99876", ""},           {"(21) 98888-7777", "", "(21) 98888-7777", ""},
      {"10/05/1980", "", "", "10/05/1980"}, {" 02/03/1975 ", "", "", "02/03/1975"},
      {"1/5/1980", "", "1/5/1980", ""},     {"maria", "maria", "", ""}};
  for (const Searched& c : searched) {
    SCOPED_TRACE(c.typed);
    // The form is reopened for each case in the same session, so each reply must replace every
    // field and leave none from the case before.
    reply = s.Click("BTNNOVOPACAG", {{"EDPESQPAC", c.typed}});
    for (const auto& [id, value] : {std::pair<const char*, const char*>{"EDNOVONOME", c.nome},
                                    {"EDNOVOCEL", c.cel},
                                    {"EDNOVONASC", c.nasc}})
      EXPECT_NE(reply.Html(id).find(std::string("value=\"") + value + "\""), std::string::npos)
          << id << ": " << reply.Html(id);
  }
}

TEST(AgendaWalkIn, RefusalsKeepEverythingAndStoreNothing) {
  // Adds a plan that no patient uses, so it can be listed by the form and then deleted under it.
  AgendaSession s(testdb::Fixture::kSmall,
                  {"INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (9, 'ZZZ SEM USO')"});
  StartBooking(s, "novo");
  s.Click("BTNNOVOPACAG", {{"EDPESQPAC", "novo"}});
  struct Case {
    std::string nome, cel, nasc, conv, message;
  };
  // One character over the 50 limit; the message must report the typed length, 51.
  const std::string tooLong(51, 'A');
  // Control characters and whitespace alone count as no name, even when a valid birth date is
  // given.
  const Case cases[] = {
      {"", "", "", "", "Digite o nome do paciente"},
      {" \t\x01 ", "", "01/01/2001", "", "Digite o nome do paciente"},
      {tooLong, "", "", "", "O campo Nome aceita no máximo 50 caracteres; o digitado tem 51."},
      {"PEDRO", std::string(31, '9'), "", "", "O campo Celular aceita no máximo 30 caracteres"},
      {"PEDRO", "", "31/02/2001", "", "Data de nascimento inválida (\\\"31/02/2001\\\")"},
      {"PEDRO", "", "ontem", "", "Data de nascimento inválida"},
      {"PEDRO", "", "01/01/2999", "", "Data de nascimento no futuro (01/01/2999)"},
      {"PEDRO", "", "31/12/1899", "", "Data de nascimento anterior a 1900"},
  };
  // The patient count must not change after any refusal.
  const long long before = s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AsyncReply reply = s.Click("BTNSALVANOVOPAC", {{"EDNOVONOME", c.nome},
                                                   {"EDNOVOCEL", c.cel},
                                                   {"EDNOVONASC", c.nasc},
                                                   {"LKNOVOCONV", c.conv}});
    // A refusal is a normal reply with a script message, not an HTTP error.
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(Joined(reply.scripts).find(c.message), std::string::npos) << Joined(reply.scripts);
    // No cadAgenda call means the booking step is never started after a refusal.
    EXPECT_EQ(Joined(reply.scripts).find("cadAgenda("), std::string::npos);
    EXPECT_FALSE(reply.Updated("EDNOVONOME"));  // what was typed stays
    EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before);
  }
  // A plan that left the database after the form listed it.
  s.Database().Exec("DELETE FROM CONVENIOS WHERE CODCONVENIO = 9");
  // The value sent is the option as listed when the form was built; the plan behind it was deleted
  // in the step before.
  AsyncReply reply = s.Click("BTNSALVANOVOPAC", {{"EDNOVONOME", "PEDRO"},
                                                 {"EDNOVOCEL", ""},
                                                 {"EDNOVONASC", ""},
                                                 {"LKNOVOCONV", "3"}});  // ZZZ SEM USO
  EXPECT_NE(Joined(reply.scripts).find("O convênio escolhido não existe mais"), std::string::npos) << Joined(reply.scripts);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before);
}

// Saving a walk-in creates the patient and then books the slot chosen in StartBooking.
TEST(AgendaWalkIn, SavedPatientGoesOnToTheBookingOfTheChosenTime) {
  AgendaSession s;
  StartBooking(s, "joana");
  s.Click("BTNNOVOPACAG", {{"EDPESQPAC", "joana"}});
  AsyncReply reply = s.Click("BTNSALVANOVOPAC", {{"EDNOVONOME", "Joana D'Arc Conceição"},
                                                 {"EDNOVOCEL", "(21) 99999-0000"},
                                                 {"EDNOVONASC", "02/03/1990"},
                                                 {"LKNOVOCONV", "0"}});  // AMIL
  ASSERT_EQ(reply.alert, "");
  // With the default fixture, the new patient is expected to get code 4.
  const std::string where = " FROM PACIENTES WHERE CODPACIENTE = 4";
  // The name is stored with its case, accents and apostrophe kept.
  EXPECT_EQ(s.Database().Text("SELECT NOME" + where), "Joana D'Arc Conceição");  // as typed
  EXPECT_EQ(s.Database().Text("SELECT CELULAR" + where), "(21) 99999-0000");
  EXPECT_EQ(s.Database().Text("SELECT DATANASC" + where), "02/03/1990");
  // The option value sent, "0", is not the stored plan code: the patient gets CODCONVENIO 2.
  EXPECT_EQ(s.Database().Scalar("SELECT CODCONVENIO" + where), 2);
  // Exactly one search entry is written for the new patient.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES_BUSCA WHERE CODPACIENTE = 4"), 1);
  const std::string scripts = Joined(reply.scripts);
  // The name reaches the script through JavaScript escaping, so its apostrophe arrives as \'.
  EXPECT_NE(scripts.find("$('#pesqpac').modal('hide'); cadAgenda(4, \"Joana D\\'Arc"),
            std::string::npos)
      << scripts;
  // The form is empty for the next walk-in.
  EXPECT_NE(reply.Html("EDNOVONOME").find("value=\"\""), std::string::npos);

  // The browser's cadAgenda goes on with the booking step, as from the list.
  reply = s.Click("BTNCADAGENDA", {{"EDCODPAC", "4"}});
  // The booking dialog is opened from the patient code alone, the same way as picking a patient
  // from the list.
  ASSERT_EQ(reply.alert, "");
  EXPECT_NE(Joined(reply.scripts).find("$('#cadagenda').modal('show');"), std::string::npos);
  // A successful save answers with a 303 redirect.
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA", {{"LKCONVENIO", "2"}, {"LKTIPO", "1"}, {"EDVALOR", "150"}}),
            303);
  // The date is CURRENT_DATE + 7, matching the rtl::Date() + 7 sent by StartBooking, and the hour
  // is the 10:30 chosen there.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON "
                                "A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE H.CODPACIENTE = 4 AND "
                                "A.DATA = CURRENT_DATE + 7 AND H.HORA = '10:30'"),
            1);
}

TEST(AgendaWalkIn, TheSamePatientIsWarnedAboutAndSavedOnlyWhenConfirmed) {
  AgendaSession s;
  StartBooking(s, "maria");
  s.Click("BTNNOVOPACAG", {{"EDPESQPAC", "maria"}});
  const long long before = s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES");
  // "MARIA D'AVILA", 10/05/1980 is patient 1: case, accents and punctuation aside.
  const std::map<std::string, std::string> typed = {{"EDNOVONOME", "maria dávila"},
                                                    {"EDNOVONASC", "10/05/1980"}};
  // The name matches patient 1 only after case, accents and the apostrophe are ignored, and the
  // birth date is equal too.
  AsyncReply reply = s.Click("BTNSALVANOVOPAC", typed);
  std::string scripts = Joined(reply.scripts);
  EXPECT_NE(scripts.find("avisoPacienteIgual("), std::string::npos) << scripts;
  EXPECT_NE(scripts.find("MARIA D\\'AVILA"), std::string::npos);
  // The warning names the existing patient by code and birth date.
  EXPECT_NE(scripts.find("(código 1), nascido em 10/05/1980"), std::string::npos);
  EXPECT_NE(scripts.find("cadAgenda(1, "), std::string::npos);  // open the existing one
  // A warning saves nothing until it is confirmed.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before);

  // Another birth date is another patient: saved without a warning.
  auto other = typed;
  // Same name with a different birth date: a name alone does not trigger the warning.
  other["EDNOVONASC"] = "11/05/1980";
  reply = s.Click("BTNSALVANOVOPAC", other);
  EXPECT_EQ(Joined(reply.scripts).find("avisoPacienteIgual("), std::string::npos);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before + 1);

  // Saving anyway: the confirmation comes with the save.
  auto confirmed = typed;
  // EDNOVOCONFIRMA sent with the same data skips the warning and saves a duplicate.
  confirmed["EDNOVOCONFIRMA"] = "1";
  reply = s.Click("BTNSALVANOVOPAC", confirmed);
  EXPECT_EQ(Joined(reply.scripts).find("avisoPacienteIgual("), std::string::npos);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before + 2);
  // It counts for that save only.
  reply = s.Click("BTNSALVANOVOPAC", typed);
  // The confirmation is not kept in the session; the next save without it is warned again, and the
  // count stays at before + 2.
  EXPECT_NE(Joined(reply.scripts).find("avisoPacienteIgual("), std::string::npos);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before + 2);
}

}  // namespace
