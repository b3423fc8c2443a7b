// The patient search page and the patient registration page on a real test
// database, driven like a browser through the page framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pages/common/SweetAlerts.h"
#include "pages/registry/patient_history.h"
#include "pages/registry/ucadpaciente.h"
#include "pages/registry/upesqpacientes.h"
#include "registry_test_support.h"

namespace {

using registry_test::AsyncReply;
using registry_test::Count;
using registry_test::InputValue;
using registry_test::Joined;
using registry_test::RegistrySession;
using registry_test::Rows;
using registry_test::SelectedOption;

using registry_test::kListRowStart;
using registry_test::ListRow;
using registry_test::ListRowEnd;

// The codes of the listed patients, in the order listed.
std::vector<std::string> Codes(const std::string& html) {
  // Codes takes each row's code, which sits right after the shared row start and ends at the first
  // blank.
  std::vector<std::string> codes;
  for (const std::string& row : Rows(html)) {
    const std::size_t start = kListRowStart.size();
    // With a row start followed by "12 ...", the substring is "12"; if no blank follows, `find`
    // gives npos and substr takes the rest of the row.
    codes.push_back(row.substr(start, row.find(' ', start) - start));
  }
  return codes;
}

// Sorted works on a copy, for checks in which the order of the listed rows is not part of the
// expectation.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// On the patient search page: the agenda page's patients button.
std::string OpenSearch(RegistrySession& s) {
  // EXPECT rather than ASSERT: a helper returning a value cannot use ASSERT, and the test goes on
  // even if the page is wrong.
  std::string html = s.Submit("BTNPACIENTES");
  EXPECT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  return html;
}

std::string Search(RegistrySession& s, const std::string& text,
                   std::vector<std::string>* init = nullptr) {
  // Search submits the search button with the text in the search field; `init`, when given,
  // receives the reply's load-time scripts.
  return s.Submit("BTNPESQ", {{"EDPESQUISA", text}}, init);
}

// On patient 2's registration page, the add button `open` asks for a name
// with the prompt `title`; the name typed is saved with the button `save`
// and chosen in the list `list`. Returns the reply to the save.
AsyncReply AddThroughPrompt(RegistrySession& s, const std::string& open, const std::string& title,
                            const std::string& save, const std::string& list,
                            const std::string& typed) {
  OpenSearch(s);
  // The prompts are opened from patient 2's registration page.
  s.Submit("BTNALT", {{"EDCOD", "2"}});
  auto prompt = s.Async(open, "DoOnAsyncClick");
  // The first click only asks for the name: its single script is the prompt, whose confirm action
  // is the save button.
  EXPECT_EQ(prompt.scripts,
            std::vector<std::string>{SweetAlerts::swalPrompt(
                title, "Digite a Descrição", "EDTEMPDESC", "", "Salvar", "Cancelar", save)});
  // The save click sends the name in the prompt's temporary field and must answer without an
  // alert, only marking the list control as changed.
  auto reply = s.Async(save, "DoOnAsyncClick", {{"EDTEMPDESC", typed}});
  EXPECT_EQ(reply.alert, "");
  EXPECT_EQ(reply.scripts, std::vector<std::string>{"   AddChangedControl('" + list + "');"});
  return reply;
}

TEST(PatientSearch, FirstDisplayIsEmptyWithThePlaceholder) {
  RegistrySession s;
  const std::string html = OpenSearch(s);
  // The first display lists nobody until a search is made.
  EXPECT_TRUE(Rows(html).empty());
  const std::string placeholder = "placeholder=\"Digite o Nome e pressione Enter\"";
  // The placeholder attribute is 45 characters long: 12 for the attribute name and equals sign, 2
  // quotes and 31 for the text.
  EXPECT_EQ(placeholder.size(), 45u);
  EXPECT_NE(html.find("<input type=\"text\" " + placeholder + " id=\"EDPESQUISA\""),
            std::string::npos);
  // Enter in the search input clicks the search button.
  EXPECT_NE(
      html.find("onkeyup=\"if (event.keyCode == 13)\n{\n   BTNPESQ.click();\n} \nreturn true;\""),
      std::string::npos);
  // The code field starts with the text "cod", which is not a number, so "open" without choosing a
  // row opens nothing (see NotANumberInEdcodOpensNothing).
  EXPECT_EQ(InputValue(html, "EDCOD"), "cod");
}

TEST(PatientSearch, TwoCharactersAlertAndKeepTheList) {
  RegistrySession s;
  OpenSearch(s);
  // Three characters search: "mar" finds patients 1 and 6.
  EXPECT_EQ(Sorted(Codes(Search(s, "mar"))), (std::vector<std::string>{"1", "6"}));
  std::vector<std::string> init;
  // Two characters give an error alert, and the rows of the previous search stay listed.
  const std::string html = Search(s, "ma", &init);
  EXPECT_NE(Joined(init).find(SweetAlerts::swalError("", "Digite no minímo 3 caracteres")),
            std::string::npos);
  EXPECT_EQ(Sorted(Codes(html)), (std::vector<std::string>{"1", "6"}));
  // Three characters search again.
  EXPECT_EQ(Codes(Search(s, "ana")), (std::vector<std::string>{"3"}));
}

TEST(PatientSearch, PatternCases) {
  RegistrySession s;
  OpenSearch(s);
  struct Case {
    std::string typed;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"   ", {"5"}},         // three blanks in a row; two are not enough
      {"maria", {"1", "6"}},  // lower case finds upper and mixed case
      {"joão", {"2"}},        // case and accents do not count
      {"JOÃO", {"2"}},
      {"d'av", {"1"}},      // an apostrophe is an ordinary character
      {"mar%vila", {"1"}},  // % jumps any run of characters
      {"an_ s", {"3"}},     // _ is any one character
      {"<script>", {"4"}},
      {"xyz", {}},
      {std::string(60, 'A'), {}},  // longer than any name: nothing, no failure
  };
  for (const Case& c : cases) {
    std::vector<std::string> init;
    const std::string html = Search(s, c.typed, &init);
    EXPECT_EQ(Sorted(Codes(html)), Sorted(c.codes)) << "'" << c.typed << "'";
    // No case, not even an empty result, raises an alert.
    EXPECT_EQ(Joined(init).find("swal("), std::string::npos) << c.typed;
  }
}

TEST(PatientSearch, RowsCarryCityPlanAndEscapedNames) {
  RegistrySession s;
  OpenSearch(s);
  // Three % signs pass the three-character rule and match every name, so all 7 patients are
  // listed.
  const std::string html = Search(s, "%%%");  // every patient
  const auto rows = Rows(html);
  ASSERT_EQ(rows.size(), 7u);
  const std::string body = registry_test::TableBody(html);
  // Each row shows name, phone, city and plan; a missing city or plan shows a fixed text, and
  // names are HTML-escaped.
  const std::pair<std::string, std::string> expected[] = {
      {"1",
       "<td  >MARIA D&#39;AVILA </td><td >(11) 3333-4444 </td>"
       "<td >SÃO PAULO </td><td >UNIMED </td>"},
      {"2",
       "<td  >JOÃO DA SILVA </td><td > </td>"
       "<td >Cidade não informada </td><td >Não informado </td>"},
      // A city code without its row: an empty cell.
      {"4",
       "<td  >&lt;script&gt;alert(1)&lt;/script&gt; </td>"
       "<td >(11) 1111-2222 </td><td > </td><td >UNIMED </td>"},
  };
  for (const auto& [code, cells] : expected)
    EXPECT_NE(body.find(ListRow(code, cells, "setaPaciente")), std::string::npos) << code;
  // For patients 6 and 5, only the last cells before the row's end are checked.
  EXPECT_NE(
      body.find("<td >NITERÓI </td><td >Não informado </td>" + ListRowEnd("6", "setaPaciente")),
      std::string::npos);
  EXPECT_NE(
      body.find("<td >SÃO PAULO </td><td >PARTICULAR </td>" + ListRowEnd("5", "setaPaciente")),
      std::string::npos);
  // The escaped name leaves no raw script tag anywhere in the table body.
  EXPECT_EQ(body.find("<script>"), std::string::npos);
}

TEST(PatientSearch, NotANumberInEdcodOpensNothing) {
  RegistrySession s;
  OpenSearch(s);
  // Anything that is not a whole number, including an empty text and one with a statement
  // appended, keeps the search page and asks for a choice from the list.
  for (const char* code : {"cod", "12abc", "", "1; DROP TABLE PACIENTES"}) {
    std::vector<std::string> init;
    s.Submit("BTNALT", {{"EDCOD", code}}, &init);
    EXPECT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr) << code;
    EXPECT_NE(Joined(init).find("Escolha um paciente da lista"), std::string::npos) << code;
  }
  // No input above changed the patient table.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), 7);
}

TEST(PatientSearch, OpenAnExistingPatientOrACodeWithoutPatient) {
  RegistrySession s;
  OpenSearch(s);
  // An existing code opens the registration page with that patient's stored values in edit.
  std::string html = s.Submit("BTNALT", {{"EDCOD", "3"}});
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  EXPECT_EQ(s.Session().QPaciente.State(), db::dsEdit);
  EXPECT_EQ(InputValue(html, "EDNOME"), "ANA SOUZA");
  EXPECT_EQ(InputValue(html, "EDDATANASC"), "01/01/2001");
  // Selects show the stored city, plan and sex codes, each with an empty first option for "not
  // chosen".
  EXPECT_EQ(SelectedOption(html, "EDCIDADE"), "2");
  EXPECT_EQ(SelectedOption(html, "EDCONVENIO"), "2");
  EXPECT_EQ(SelectedOption(html, "EDSEXO"), "F");
  EXPECT_NE(html.find("<option value=\"\">Informe a Cidade</option>"), std::string::npos);
  EXPECT_NE(html.find("<option value=\"\">Informe o Convenio</option>"), std::string::npos);
  EXPECT_NE(html.find("<option value=\"\">Escolha</option>"), std::string::npos);
  EXPECT_EQ(InputValue(html, "EDCOD"), "cod");
  EXPECT_NE(html.find("onkeypress=\"mascaraData(this)\""), std::string::npos);

  s.Submit("BTNVOLTAR");
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  // A code with no patient behind it opens an empty record in insert instead of failing.
  s.Submit("BTNALT", {{"EDCOD", "999"}});
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  EXPECT_EQ(s.Session().QPaciente.State(), db::dsInsert);
}

TEST(PatientRegistration, SaveANewPatientInsertsOneRowAndReturnsToTheListReadAgain) {
  RegistrySession s;
  OpenSearch(s);
  // The search done before the insert, so the list after saving can be compared with it.
  const auto before = Codes(Search(s, "jose"));
  std::string html = s.Submit("BTNCADPAC");
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  EXPECT_EQ(s.Session().QPaciente.State(), db::dsInsert);
  EXPECT_EQ(s.Session().QPacienteCODPACIENTE.AsInteger(), 8);  // GEN_PACIENTES was at 7
  EXPECT_EQ(InputValue(html, "EDNOME"), "");

  std::vector<std::string> init;
  // A successful save returns to the search page, which is read again with the last search text.
  html = s.Submit("BTNSALVAR",
                  {{"EDNOME", "JOSE NOVO"},
                   {"EDDATANASC", "02/03/1990"},
                   {"EDCIDADE", "2"},
                   {"EDCONVENIO", "3"},
                   {"EDSEXO", "M"},
                   {"EDFONE", "(11) 4444-5555"}},
                  &init);
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  // The search is read again: the new patient is listed, and the save confirmed.
  auto expected = before;
  expected.push_back("8");
  EXPECT_EQ(Sorted(Codes(html)), Sorted(expected));
  EXPECT_NE(Joined(init).find(
                SweetAlerts::swalMessage("Paciente salvo", "JOSE NOVO foi salvo.", "success")),
            std::string::npos)
      << Joined(init);
  auto& db = s.Database();
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM PACIENTES"), 8);
  EXPECT_EQ(db.Scalar("SELECT CODPACIENTE FROM PACIENTES WHERE NOME='JOSE NOVO'"), 8);
  // The insert stores the registration date as today, the date converted from day/month/year, and
  // the chosen codes.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM PACIENTES WHERE CODPACIENTE=8 AND DATACAD=CURRENT_DATE "
                      "AND DATANASC='1990-03-02' AND CODCIDADE=2 AND CODCONVENIO=3 AND SEXO='M'"),
            1);
  // The next search shows it.
  const auto after = Codes(Search(s, "jose"));
  EXPECT_NE(std::find(after.begin(), after.end(), "8"), after.end());
}

TEST(PatientRegistration, SavedChangesShowAtOnceWithAConfirmation) {
  RegistrySession s;
  OpenSearch(s);
  // The list holds patient 1 before it is opened.
  Search(s, "d'av");
  s.Submit("BTNALT", {{"EDCOD", "1"}});
  std::vector<std::string> init;
  // The page is changed through the name only.
  std::string html = s.Submit("BTNSALVAR", {{"EDNOME", "MARIA D'AVILA RENOMEADA"}}, &init);
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  EXPECT_NE(html.find("MARIA D&#39;AVILA RENOMEADA"), std::string::npos);
  // In the confirmation script the apostrophe is escaped as \'.
  EXPECT_NE(Joined(init).find("MARIA D\\'AVILA RENOMEADA foi salvo."), std::string::npos)
      << Joined(init);
  EXPECT_EQ(s.Database().Text("SELECT NOME FROM PACIENTES WHERE CODPACIENTE=1"),
            "MARIA D'AVILA RENOMEADA");
  // Leaving the registration page without saving confirms nothing.
  s.Submit("BTNALT", {{"EDCOD", "1"}});
  init.clear();
  s.Submit("BTNVOLTAR", {}, &init);
  EXPECT_EQ(Joined(init).find("foi salvo"), std::string::npos);
}

TEST(PatientRegistration, CancelLeavesNoRow) {
  RegistrySession s;
  OpenSearch(s);
  s.Submit("BTNCADPAC");
  // Cancel discards the typed name even though it was sent.
  s.Submit("BTNCANCELAR", {{"EDNOME", "NAO FICA"}});
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), 7);
  // The patient dataset is back in browse, with no pending insert.
  EXPECT_EQ(s.Session().QPaciente.State(), db::dsBrowse);
}

TEST(PatientRegistration, BackKeepsTheTypedValuesUntilTheNextOpen) {
  RegistrySession s;
  OpenSearch(s);
  s.Submit("BTNALT", {{"EDCOD", "3"}});
  // Back keeps the edit pending in the session with the typed name, but writes nothing.
  s.Submit("BTNVOLTAR", {{"EDNOME", "ANA ALTERADA"}});
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  EXPECT_EQ(s.Session().QPaciente.State(), db::dsEdit);
  EXPECT_EQ(s.Session().QPacienteNOME.AsString(), "ANA ALTERADA");
  EXPECT_EQ(s.Database().Text("SELECT NOME FROM PACIENTES WHERE CODPACIENTE=3"), "ANA SOUZA");
  // A second visit (a new page) shows the patient again as stored.
  const std::string html = s.Submit("BTNALT", {{"EDCOD", "3"}});
  EXPECT_EQ(InputValue(html, "EDNOME"), "ANA SOUZA");
}

TEST(PatientRegistration, LeavingTheBirthDateUpdatesTheAge) {
  // The clock is fixed at 15/01/2030 10:00, so a birth date of 01/01/2000 gives 30 years.
  rtl::ScopedClock clock(rtl::EncodeDate(2030, 1, 15) + rtl::EncodeTime(10, 0, 0));
  RegistrySession s;
  OpenSearch(s);
  s.Submit("BTNALT", {{"EDCOD", "2"}});  // no birth date: no age
  // Leaving the birth date field sends an asynchronous exit event carrying the typed value.
  auto reply = s.Async("EDDATANASC", "DoOnAsyncExit", {{"EDDATANASC", "01/01/2000"}});
  EXPECT_EQ(reply.status, 200);
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_EQ(reply.scripts[0], "   AddChangedControl('LBIDADE');");
  // The reply's only script marks the age label as changed, and the label holds the new age.
  EXPECT_EQ(reply.scripts[0].size(), 32u);
  EXPECT_EQ(registry_test::Inner(reply, "LBIDADE"), "30");
}

TEST(PatientRegistration, ABirthDateThatIsNotADateIsRefusedAndKept) {
  RegistrySession s;
  OpenSearch(s);
  s.Submit("BTNALT", {{"EDCOD", "3"}});
  // An impossible date still refreshes the age label, and a second script raises an error that
  // names the field and quotes the escaped text.
  auto reply = s.Async("EDDATANASC", "DoOnAsyncExit", {{"EDDATANASC", "31/02/2020"}});
  ASSERT_EQ(reply.scripts.size(), 2u);
  EXPECT_EQ(reply.scripts[0], "   AddChangedControl('LBIDADE');");
  EXPECT_NE(reply.scripts[1].find("Data de nascimento: \\'31/02/2020\\'"), std::string::npos);
  EXPECT_NE(reply.scripts[1].find("\"error\");"), std::string::npos);

  std::vector<std::string> init;
  // Saving with the same date keeps the page and every typed value, and the stored name does not
  // change.
  const std::string html = s.Submit(
      "BTNSALVAR",
      {{"EDNOME", "ANA TROCADA"}, {"EDDATANASC", "31/02/2020"}, {"EDBAIRRO", "CENTRO"}}, &init);
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);  // the page stays
  EXPECT_NE(Joined(init).find("Data de nascimento"), std::string::npos);
  EXPECT_EQ(InputValue(html, "EDDATANASC"), "31/02/2020");
  EXPECT_EQ(InputValue(html, "EDNOME"), "ANA TROCADA");
  EXPECT_EQ(InputValue(html, "EDBAIRRO"), "CENTRO");
  EXPECT_EQ(s.Database().Text("SELECT NOME FROM PACIENTES WHERE CODPACIENTE=3"), "ANA SOUZA");

  // Corrected, it saves.
  s.Submit("BTNSALVAR",
           {{"EDNOME", "ANA TROCADA"}, {"EDDATANASC", "28/02/2020"}, {"EDBAIRRO", "CENTRO"}});
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  EXPECT_EQ(s.Database().Scalar(
                "SELECT COUNT(*) FROM PACIENTES WHERE CODPACIENTE=3 AND NOME='ANA TROCADA' "
                "AND DATANASC='2020-02-28' AND BAIRRO='CENTRO'"),
            1);
}

TEST(PatientRegistration, ATextLongerThanItsColumnIsRefusedNamingTheField) {
  RegistrySession s;
  OpenSearch(s);
  s.Submit("BTNCADPAC");
  std::vector<std::string> init;
  // 51 characters are longer than the name column, so the save is refused with a message naming
  // the field.
  const std::string nome(51, 'N');
  const std::string html = s.Submit(
      "BTNSALVAR", {{"EDNOME", nome}, {"EDCEP", "123456789"}, {"EDFONE", "(11) 1234"}}, &init);
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  EXPECT_NE(Joined(init).find("Nome:"), std::string::npos) << Joined(init);
  EXPECT_EQ(InputValue(html, "EDNOME"), nome);
  // The other fields' typed values come back unchanged with the refusal.
  EXPECT_EQ(InputValue(html, "EDCEP"), "123456789");
  EXPECT_EQ(InputValue(html, "EDFONE"), "(11) 1234");
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), 7);
}

TEST(PatientRegistration, ANewPlanGoesToTheEndOfTheListAndBecomesThePatients) {
  RegistrySession s;
  // Three plans exist, so BRADESCO SAÚDE gets code 4.
  auto reply = AddThroughPrompt(s, "BTNCADCONVENIO", "Cadastrar Convenio", "BTNSALVACONV",
                                "EDCONVENIO", "BRADESCO SAÚDE");
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_EQ(reply.scripts[0].size(), 35u);
  const std::string list = reply.Html("EDCONVENIO");
  // The new plan is the last option, after UNIMED, and it is selected.
  EXPECT_NE(
      list.find("<option value=\"1\">UNIMED</option><option value=\"4\" selected>BRADESCO SAÚDE"
                "</option></select>"),
      std::string::npos)
      << list;
  // The plan is set on the patient being edited, not only added to the list.
  EXPECT_EQ(s.Session().QPacienteCODCONVENIO.AsInteger(), 4);
  EXPECT_EQ(s.Database().Text("SELECT DESCRICAO FROM CONVENIOS WHERE CODCONVENIO=4"),
            "BRADESCO SAÚDE");

  // The plan stays even when the patient is cancelled.
  s.Submit("BTNCANCELAR");
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM CONVENIOS"), 4);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES WHERE CODCONVENIO=4"), 0);
}

TEST(PatientRegistration, APlanNameTooLongOrEmptyIsRefusedAndNothingIsStored) {
  RegistrySession s;
  OpenSearch(s);
  s.Submit("BTNALT", {{"EDCOD", "2"}});
  // A 31-character plan name is refused with an error script, not an alert, and the message gives
  // both limit and length.
  auto longName = s.Async("BTNSALVACONV", "DoOnAsyncClick", {{"EDTEMPDESC", std::string(31, 'P')}});
  EXPECT_EQ(longName.alert, "");
  ASSERT_EQ(longName.scripts.size(), 1u);
  EXPECT_EQ(longName.scripts[0],
            SweetAlerts::swalError(
                "", "O nome do convênio pode ter no máximo 30 caracteres; o digitado tem 31."));
  // A name made only of blanks counts as empty.
  auto blank = s.Async("BTNSALVACONV", "DoOnAsyncClick", {{"EDTEMPDESC", "   "}});
  ASSERT_EQ(blank.scripts.size(), 1u);
  EXPECT_EQ(blank.scripts[0], SweetAlerts::swalError("", "Digite o nome do convênio."));
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM CONVENIOS"), 3);
  // Nothing was added: the database, the session's plan list and the patient's plan are all
  // unchanged.
  EXPECT_EQ(s.Session().QConvenios.RecordCount(), 3);
  EXPECT_TRUE(s.Session().QPacienteCODCONVENIO.IsNull());
  // Exactly 30 characters fit.
  auto fits = s.Async("BTNSALVACONV", "DoOnAsyncClick", {{"EDTEMPDESC", std::string(30, 'P')}});
  EXPECT_EQ(fits.alert, "");
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM CONVENIOS"), 4);
}

TEST(PatientRegistration, ANewCityGetsTheClinicsStateAndBecomesThePatients) {
  RegistrySession s;
  auto reply = AddThroughPrompt(s, "BTNCADCIDADE", "Cadastrar Cidade", "BTNSALVACID", "EDCIDADE",
                                "CAMPINAS");
  ASSERT_EQ(reply.alert, "");
  // The new city is added to the options and selected.
  EXPECT_NE(reply.Html("EDCIDADE").find("<option value=\"3\" selected>CAMPINAS</option>"),
            std::string::npos);
  auto& db = s.Database();
  // The key from GEN_CIDADES_ID (at 2); the state of the clinic's city (SÃO PAULO, SP).
  EXPECT_EQ(
      db.Scalar("SELECT COUNT(*) FROM CIDADES WHERE CODCIDADE=3 AND CODUF=1 AND NOME='CAMPINAS'"),
      1);
  EXPECT_EQ(s.Session().QPacienteCODCIDADE.AsInteger(), 3);

  // A city already listed is chosen, not stored twice.
  reply = s.Async("BTNSALVACID", "DoOnAsyncClick", {{"EDTEMPDESC", "NITERÓI"}});
  EXPECT_EQ(reply.alert, "");
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM CIDADES"), 3);
  EXPECT_EQ(s.Session().QPacienteCODCIDADE.AsInteger(), 2);

  // Too long for the column (40): refused, nothing stored.
  reply = s.Async("BTNSALVACID", "DoOnAsyncClick", {{"EDTEMPDESC", std::string(41, 'C')}});
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_NE(reply.scripts[0].find("O nome da cidade pode ter no máximo 40 caracteres"),
            std::string::npos);
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM CIDADES"), 3);

  // Saved with the patient.
  s.Submit("BTNSALVAR", {{"EDCIDADE", "3"}});
  EXPECT_EQ(db.Scalar("SELECT CODCIDADE FROM PACIENTES WHERE CODPACIENTE=2"), 3);
}

}  // namespace

// A blank name, a birth date in the future or before 1900 are refused with
// the page and the typed values kept; control characters are removed.
TEST(PatientRegistration, BlankNameAndImplausibleBirthDatesAreRefused) {
  RegistrySession s;
  OpenSearch(s);
  // All cases edit patient 3, whose stored name must survive every refused save.
  s.Submit("BTNALT", {{"EDCOD", "3"}});
  struct Case {
    std::string nome, nasc, message;
  };
  const Case cases[] = {
      {"", "01/01/2001", "Digite o nome do paciente"},
      {" \t\x01 ", "01/01/2001", "Digite o nome do paciente"},
      {"ANA", "01/01/2999", "Data de nascimento no futuro"},
      {"ANA", "31/12/1899", "Data de nascimento anterior a 1900"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> init;
    // Each refused save keeps the page and the typed date, so the next case submits from the same
    // page.
    const std::string html =
        s.Submit("BTNSALVAR", {{"EDNOME", c.nome}, {"EDDATANASC", c.nasc}}, &init);
    ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);  // the page stays
    EXPECT_NE(Joined(init).find(c.message), std::string::npos) << Joined(init);
    EXPECT_EQ(InputValue(html, "EDDATANASC"), c.nasc);
    EXPECT_EQ(s.Database().Text("SELECT NOME FROM PACIENTES WHERE CODPACIENTE=3"), "ANA SOUZA");
  }
  // The control character is dropped, the tab becomes a blank and the outer blanks are trimmed;
  // 01/01/1900 is the earliest date accepted.
  s.Submit("BTNSALVAR", {{"EDNOME", " ANA\x07 SOUZA\tLIMA "}, {"EDDATANASC", "01/01/1900"}});
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  EXPECT_EQ(s.Database().Text("SELECT NOME FROM PACIENTES WHERE CODPACIENTE=3"), "ANA SOUZA LIMA");
}

// The registration page lists the patient's appointments, newest first.
TEST(PatientRegistration, HistoryRowsNewestFirst) {
  RegistrySession s;
  // Agenda 60 gives doctor 2 a day later than any other, with a booked slot for patient 1.
  s.Database().Exec(
      "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (60, 2, '2031-03-04')");
  s.Database().Exec(
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, "
      "SITUACAO) VALUES (61, 60, 1, '08:30', 'MC')");
  // A cancelled slot is added to agenda 1 for patient 1.
  s.Database().Exec(
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, "
      "SITUACAO, ESTADO) VALUES (62, 1, 1, '11:00', 'MC', 'desmarcada')");
  OpenSearch(s);
  const std::string html = s.Submit("BTNALT", {{"EDCOD", "1"}});
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  // Every row, newest first: today's (the registry fixture's 14:30) falls
  // where the day the test runs puts it.
  struct Row {
    rtl::TDateTime day;
    const char* hora;
    const char* medico;
    const char* estado;
  };
  std::vector<Row> rows = {
      {rtl::EncodeDate(2031, 3, 4), "08:30", "DRA. BEATRIZ D'AVILA", "marcada"},
      {rtl::EncodeDate(2030, 1, 15), "11:00", "DR. ANTÔNIO TESTE", "desmarcada"},
      {rtl::EncodeDate(2030, 1, 15), "09:00", "DR. ANTÔNIO TESTE", "marcada"},
      {rtl::Date(), "14:30", "DR. ANTÔNIO TESTE", "marcada"},
  };
  // Newest first: by day, then by time as text, which sorts correctly because times are
  // zero-padded ("11:00" comes before "09:00" when descending).
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.day != b.day ? a.day > b.day : std::string(a.hora) > b.hora;
  });
  std::string expected;
  // The rows must follow one another directly after the table body's opening tag.
  for (const Row& r : rows)
    expected += registry::HistoryRow(rtl::DateToStr(r.day), r.hora, r.medico, r.estado);
  EXPECT_NE(html.find("<tbody>\n" + expected), std::string::npos) << html;
  // Another patient: only that patient's appointments (one today at 08:05).
  s.Submit("BTNVOLTAR", {});
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  // Patient 3's page has the history table, with only that patient's 08:05 slot and none of
  // patient 1's rows.
  const std::string other = s.Submit("BTNALT", {{"EDCOD", "3"}});
  EXPECT_NE(other.find("id=\"TBHISTORICO\""), std::string::npos);
  EXPECT_NE(other.find("<td>08:05</td>"), std::string::npos);
  EXPECT_EQ(other.find("04/03/2031"), std::string::npos);
  EXPECT_EQ(other.find("<td>XX</td>"), std::string::npos);
}

namespace {

// A patient with the same name (case, accents and punctuation aside) and birth
// date as a registered one is warned about: the page and the typed values
// stay, nothing is stored; "Abrir o cadastro existente" opens that patient;
// "Salvar mesmo assim" saves, for that save only. The patient's own record is
// never its own duplicate.
TEST(PatientRegistration, TheSamePatientIsWarnedAboutAndSavedOnlyWhenConfirmed) {
  RegistrySession s;
  OpenSearch(s);
  // The count before, so that each step can be checked as adding nothing or exactly one row.
  const long long before = s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES");
  s.Submit("BTNCADPAC");
  // This name and birth date match patient 1 once case and the apostrophe are ignored.
  const std::map<std::string, std::string> typed = {{"EDNOME", "Maria Davila"},
                                                    {"EDDATANASC", "10/05/1980"}};
  std::vector<std::string> init;
  std::string html = s.Submit("BTNSALVAR", typed, &init);
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  EXPECT_NE(Joined(init).find("avisoPacienteIgual("), std::string::npos) << Joined(init);
  // The warning shows the existing patient's name HTML-escaped and then escaped again inside the
  // script, together with that patient's code.
  EXPECT_NE(Joined(init).find("MARIA D\\u0026#39;AVILA\\u003C/strong\\u003E (código 1)"),
            std::string::npos)
      << Joined(init);
  EXPECT_EQ(InputValue(html, "EDNOME"), "Maria Davila");
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before);

  // Opening the existing one leaves the new record unsaved.
  html = s.Submit("BTNABREIGUAL", typed);
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  EXPECT_EQ(InputValue(html, "EDNOME"), "MARIA D&#39;AVILA");
  EXPECT_EQ(s.Session().QPacienteCODPACIENTE.AsInteger(), 1);
  // Saving the existing patient itself warns about nothing.
  init.clear();
  // Saving patient 1 itself must not count as a duplicate of patient 1.
  s.Submit("BTNSALVAR", {{"EDNOME", "MARIA D'AVILA"}}, &init);
  EXPECT_EQ(Joined(init).find("avisoPacienteIgual("), std::string::npos);
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before);

  // Saving anyway.
  s.Submit("BTNCADPAC");
  init.clear();
  // Without confirmation the new record is refused again.
  s.Submit("BTNSALVAR", typed, &init);
  ASSERT_NE(s.ActiveAs<Tfcadpaciente>(), nullptr);
  auto confirmed = typed;
  confirmed["EDCONFIRMAIGUAL"] = "1";
  // The confirmation field goes with this save only and lets it through.
  s.Submit("BTNSALVAR", confirmed);
  ASSERT_NE(s.ActiveAs<Tfpesqpacientes>(), nullptr);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES"), before + 1);
  // The name is stored exactly as typed, not in its stored form.
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM PACIENTES WHERE NOME = 'Maria Davila'"), 1);
}

}  // namespace

namespace {

// Plan and city names are unique regardless of case and accents: typing one
// already registered chooses it, says so, and stores nothing.
TEST(PatientRegistration, APlanOrCityAlreadyRegisteredIsChosenNotStoredAgain) {
  RegistrySession s;
  OpenSearch(s);
  // Each prompt is saved from patient 2's page, whose plan and city receive the chosen code.
  s.Submit("BTNALT", {{"EDCOD", "2"}});
  struct Case {
    const char* button;
    const char* typed;
    const char* message;
    const char* count;
    const char* chosen;
    int code;
  };
  // Case, accents and outer blanks are ignored: " Ünimed " matches UNIMED (code 1), and the
  // message names the stored form.
  const Case cases[] = {
      {"BTNSALVACONV", "amil", "O convênio \\\"AMIL\\\" já está cadastrado", "CONVENIOS",
       "CODCONVENIO", 2},
      {"BTNSALVACONV", " Ünimed ", "O convênio \\\"UNIMED\\\" já está cadastrado", "CONVENIOS",
       "CODCONVENIO", 1},
      {"BTNSALVACID", "niteroi", "A cidade \\\"NITERÓI\\\" já está cadastrada", "CIDADES",
       "CODCIDADE", 2},
      {"BTNSALVACID", "sao paulo", "A cidade \\\"SÃO PAULO\\\" já está cadastrada", "CIDADES",
       "CODCIDADE", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The table count before the save, to prove the save stored nothing.
    const long long before = s.Database().Scalar(std::string("SELECT COUNT(*) FROM ") + c.count);
    auto reply = s.Async(c.button, "DoOnAsyncClick", {{"EDTEMPDESC", c.typed}});
    EXPECT_EQ(reply.alert, "");
    std::string scripts;
    for (const std::string& script : reply.scripts) scripts += script;
    EXPECT_NE(scripts.find(c.message), std::string::npos) << scripts;
    EXPECT_EQ(s.Database().Scalar(std::string("SELECT COUNT(*) FROM ") + c.count), before);
    // The existing row becomes the patient's choice.
    EXPECT_EQ(s.Session().QPaciente.FieldByName(c.chosen).AsInteger(), c.code);
  }
}

}  // namespace

namespace {

// The search as the receptionist types: the rows come back in the reply (the
// same rows as the ordinary search), without a page load; fewer than 3
// characters change nothing and raise no alert.
TEST(PatientSearch, AsYouTypeAnswersWithTheRows) {
  RegistrySession s;
  const std::string page = OpenSearch(s);
  // The page carries the button that searches as the user types.
  EXPECT_NE(page.find("id=\"BTNPESQDIGITA\""), std::string::npos);
  // The ordinary search gives the rows the typed search must repeat.
  const std::vector<std::string> expected = Codes(Search(s, "maria"));
  auto reply = s.Async("BTNPESQDIGITA", "DoOnAsyncClick", {{"EDPESQUISA", "maria"}});
  EXPECT_EQ(reply.alert, "");
  ASSERT_EQ(reply.scripts.size(), 1u);
  const std::string& script = reply.scripts[0];
  // The one script is a call whose first argument holds the rows as a string literal.
  ASSERT_EQ(script.rfind("mostraPacientes(\"", 0), 0u) << script;
  // The rows, as the script's first string literal carries them; the second,
  // the notice of a cut list, is empty.
  const std::string literal = script.substr(17, script.size() - 17 - 7);
  ASSERT_EQ(script.substr(script.size() - 7), "\", \"\");");
  std::string html;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] != '\\' || i + 1 == literal.size()) {
      html += literal[i];
      continue;
    }
    const char e = literal[++i];
    if (e == 'n') {
      html += '\n';
    } else if (e == 'r') {
      html += '\r';
    } else if (e == 'u') {
      html += static_cast<char>(std::stoi(literal.substr(i + 1, 4), nullptr, 16));  // ASCII here
      i += 4;
    } else {
      html += e;
    }
  }
  // The rows are wrapped in a table body so that Codes can read them as from a page.
  EXPECT_EQ(Codes("<tbody>" + html + "</tbody>"), expected) << html;
  EXPECT_FALSE(expected.empty());
  // Two characters answer with no script and no alert, leaving the list shown as it was.
  auto shortText = s.Async("BTNPESQDIGITA", "DoOnAsyncClick", {{"EDPESQUISA", "ma"}});
  EXPECT_EQ(shortText.alert, "");
  EXPECT_TRUE(shortText.scripts.empty());
}

// More patients found than a list shows: the first display of the list and
// the search as one types both say it was cut; a narrower search does not.
TEST(PatientSearch, ACutListSaysSo) {
  // 120 patients, CORTADO 000 to CORTADO 119, more than the 100 a list shows.
  RegistrySession s(
      {"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 120) DO BEGIN "
       "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (500 + :I, "
       "'CORTADO ' || LPAD(:I, 3, '0')); I = I + 1; END END"});
  const std::string empty = OpenSearch(s);
  // The notice paragraph exists but is empty on first display.
  EXPECT_NE(empty.find("<p id=\"busca-cortada\" class=\"text-warning\" aria-live=\"polite\"></p>"),
            std::string::npos);
  const std::string html = Search(s, "cortado");
  // The list stops at 100 rows, and the paragraph says so.
  EXPECT_EQ(Codes(html).size(), 100u);
  EXPECT_NE(html.find("<p id=\"busca-cortada\" class=\"text-warning\" aria-live=\"polite\">A "
                      "busca encontrou mais de 100 pacientes e a lista mostra só 100."),
            std::string::npos);
  // The typed search carries the same notice as its second string.
  auto reply = s.Async("BTNPESQDIGITA", "DoOnAsyncClick", {{"EDPESQUISA", "cortado"}});
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_NE(reply.scripts[0].find("\", \"A busca encontrou mais de 100 pacientes"),
            std::string::npos);
  const std::string narrower = Search(s, "cortado 01");
  // The narrower search lists 10 patients, fewer than the limit, so the paragraph is empty.
  EXPECT_EQ(Codes(narrower).size(), 10u);
  EXPECT_NE(narrower.find("aria-live=\"polite\"></p>"), std::string::npos);
}

}  // namespace
