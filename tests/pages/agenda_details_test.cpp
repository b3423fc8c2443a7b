// Appointment details, the paged patient grid and the two print buttons of
// the agenda page, against a real database and an application folder of the
// test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "agenda_test_support.h"
#include "appointment_sample.h"
#include "pages/agenda/agenda_scripts.h"

namespace {

using agenda_test::AgendaSession;
using agenda_test::AsyncReply;
namespace fs = std::filesystem;

TEST(AgendaDetails, DoubleClickedAppointmentFillsTheDialogInOrder) {
  AgendaSession s(
      testdb::Fixture::kSmall,
      {"UPDATE HORASAGENDAMENTO SET HORA = '14:00', VALOR = 150.5 WHERE CODHORAAGENDAMENTO = 1"});
  s.Get();
  AsyncReply reply = s.Click("BTNMOSTRAAG", {{"EDCOD", "1"}});
  EXPECT_EQ(reply.alert, "");
  EXPECT_EQ(reply.scripts,
            agenda::DetailsScripts(agenda_test::SampleDetails("15/01/2030", "MARIA D'AVILA")));
  EXPECT_EQ(reply.scripts[0], "   document.getElementById(\"AGHORA\").innerHTML =\"14:00\"");
  EXPECT_EQ(reply.scripts[6],
            "   document.getElementById(\"AGNOME\").innerHTML =\"MARIA D\\u0026#39;AVILA\"");
}

// Slot 2 of the default fixture has no patient, plan or kind. The reply still carries all 14
// scripts, and the name, plan and kind (indexes 6, 7 and 9) are set to empty texts rather than
// left out.
TEST(AgendaDetails, AppointmentWithoutPatientPlanOrKindShowsEmptyTexts) {
  AgendaSession s;
  s.Get();
  AsyncReply reply = s.Click("BTNMOSTRAAG", {{"EDCOD", "2"}});
  ASSERT_EQ(reply.scripts.size(), 14u);
  EXPECT_EQ(reply.scripts[0], "   document.getElementById(\"AGHORA\").innerHTML =\"10:00\"");
  EXPECT_EQ(reply.scripts[6], "   document.getElementById(\"AGNOME\").innerHTML =\"\"");
  EXPECT_EQ(reply.scripts[7], "   document.getElementById(\"AGCONVENIO\").innerHTML =\"\"");
  EXPECT_EQ(reply.scripts[9], "   document.getElementById(\"AGTIPO\").innerHTML =\"\"");
}

TEST(AgendaDetails, ACodeThatIsNotAWholeNumberOrNoAppointmentDoesNothing) {
  AgendaSession s;
  s.Get();
  // Each code either is not a whole number or names no appointment (999). Both kinds answer 200
  // with no alert and no scripts, so the dialog in the browser keeps what it showed.
  for (const char* code : {"EDCOD", "1 OR 1=1", "1;", "", "999"}) {
    AsyncReply reply = s.Click("BTNMOSTRAAG", {{"EDCOD", code}});
    EXPECT_EQ(reply.status, 200) << code;
    EXPECT_EQ(reply.alert, "") << code;
    EXPECT_TRUE(reply.scripts.empty()) << code;
  }
}

// The names of the patients the grid shows.
std::vector<std::string> GridNames(const std::string& html) {
  // Static so the pattern is built once for every call. It matches the names the grid test
  // inserts: PAGINA and two digits.
  static const std::regex name("PAGINA ([0-9]{2})");
  return agenda_test::Matches(html, name);
}

std::vector<std::string> Range(int first, int last) {
  std::vector<std::string> out;
  // Pads to two digits so that Range(8, 14) gives "08" to "14", the same text the grid test puts
  // into the names.
  for (int i = first; i <= last; ++i) out.push_back((i < 10 ? "0" : "") + std::to_string(i));
  return out;
}

// Fifteen patients with pages of seven give the pages 1–7, 8–14 and 15. Going past either end
// keeps the page that was shown.
TEST(AgendaPatientGrid, FifteenPatientsPageBySevenAndStayAtTheEnds) {
  std::vector<std::string> prepare;
  for (int i = 1; i <= 15; ++i) {
    prepare.push_back("INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (" +
                      std::to_string(100 + i) + ", 'PAGINA " + (i < 10 ? "0" : "") +
                      std::to_string(i) + "')");
  }
  AgendaSession s(testdb::Fixture::kSmall, prepare);
  s.Get();
  // Before any search there is nothing to page through.
  AsyncReply reply =
      s.Click("BTNJANPAC", {{"DATAAG", rtl::DateToStr(rtl::Date() + 1)}, {"HORAAG", "08:00"}});
  reply = s.Click("BTNPROX");
  EXPECT_EQ(reply.alert, "");
  EXPECT_TRUE(reply.scripts.empty());

  // The lowercase "pagina" finds the uppercase names, so the search does not depend on case.
  reply = s.Click("BTNPESQPAC", {{"EDPESQPAC", "pagina"}});
  EXPECT_EQ(GridNames(reply.Html("GRIDPESQPAC")), Range(1, 7));
  // The third BTNPROX repeats the last page, and the third BTNANT repeats the first.
  const std::vector<std::pair<const char*, std::vector<std::string>>> steps = {
      {"BTNPROX", Range(8, 14)}, {"BTNPROX", Range(15, 15)}, {"BTNPROX", Range(15, 15)},
      {"BTNANT", Range(8, 14)},  {"BTNANT", Range(1, 7)},    {"BTNANT", Range(1, 7)},
  };
  for (const auto& [button, names] : steps) {
    reply = s.Click(button);
    EXPECT_EQ(reply.alert, "");
    EXPECT_EQ(GridNames(reply.Html("GRIDPESQPAC")), names) << button;
    // Each paging reply carries only the script that restyles the grid, no alert or other script.
    EXPECT_EQ(reply.scripts, (std::vector<std::string>{agenda::kGridClassScript}));
  }
  EXPECT_NE(reply.Html("GRIDPESQPAC").find("id=\"TBLGRIDPESQPAC\""), std::string::npos);
}

// ------------------------------------------------------------------ printing

std::vector<std::string> PdfFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "wwwroot" / "pdf"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AgendaPrinting, FirstPrintWritesTheSheetAndShowsItInTheImprimirWindow) {
  AgendaSession s;
  s.Get();
  // Removing the folder shows that the print creates it when it is missing.
  fs::remove_all(s.Folder() / "wwwroot" / "pdf");  // made again by the print
  AsyncReply reply = s.Click("BTNIMPRIMIR", {{"EDCOD", "1"}});
  ASSERT_EQ(reply.alert, "");
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_NE(reply.scripts[0].find("\"title\":\"Imprimir\""), std::string::npos) << reply.scripts[0];
  EXPECT_NE(reply.scripts[0].find("\"src\":\"/pdf/consulta-1.pdf\""), std::string::npos);
  // The Imprimir window opens at 70 by 95, in the units the script passes on.
  EXPECT_NE(reply.scripts[0].find("\"width\":70,\"height\":95"), std::string::npos);
  const fs::path pdf = s.Folder() / "wwwroot" / "pdf" / "consulta-1.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");

  // A second print after the data changed writes the sheet again.
  s.Database().Exec("UPDATE PACIENTES SET NOME = 'MARIA NOVA' WHERE CODPACIENTE = 1");
  // The time is read after the name changed. The 20 ms sleep lets the second write get a later
  // file time.
  const auto first_time = fs::last_write_time(pdf);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  reply = s.Click("BTNIMPRIMIR", {{"EDCOD", "1"}});
  EXPECT_NE(reply.scripts.at(0).find("\"src\":\"/pdf/consulta-1.pdf\""), std::string::npos);
  EXPECT_GT(fs::last_write_time(pdf), first_time);
  // Still a single file: the second print rewrites consulta-1.pdf instead of adding a file.
  EXPECT_EQ(PdfFiles(s.Folder()), (std::vector<std::string>{"consulta-1.pdf"}));
}

TEST(AgendaPrinting, AnIdWithoutSlotShowsTheNotFoundDocumentAndWritesNothing) {
  AgendaSession s;
  s.Get();
  // 999 names no slot, so the window points at /pdf/404.pdf and no sheet is written.
  AsyncReply reply = s.Click("BTNIMPRIMIR", {{"EDCOD", "999"}});
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_NE(reply.scripts[0].find("\"src\":\"/pdf/404.pdf\""), std::string::npos);
  EXPECT_TRUE(PdfFiles(s.Folder()).empty());
}

TEST(AgendaPrinting, TextThatIsNotACodeDoesNothing) {
  AgendaSession s;
  s.Get();
  // Path-like text such as "../1" and "1.pdf" is refused like any other non-code: no script, no
  // alert and no file.
  for (const char* code : {"EDCOD", "1 OR 1=1", "../1", "1.pdf", ""}) {
    AsyncReply reply = s.Click("BTNIMPRIMIR", {{"EDCOD", code}});
    EXPECT_EQ(reply.alert, "") << code;
    EXPECT_TRUE(reply.scripts.empty()) << code;
  }
  EXPECT_TRUE(PdfFiles(s.Folder()).empty());
}

TEST(AgendaPrinting, TheRemovedLayoutFileGivesAnErrorNamingIt) {
  AgendaSession s;
  s.Get();
  // The first print must succeed, so the second one's alert can come only from the removed layout,
  // read again on each print.
  ASSERT_EQ(s.Click("BTNIMPRIMIR", {{"EDCOD", "1"}}).alert, "");
  fs::remove(s.Folder() / "files" / "relatorios" / "prontuario.rtm");
  AsyncReply reply = s.Click("BTNIMPRIMIR", {{"EDCOD", "1"}});
  EXPECT_NE(reply.alert.find("prontuario.rtm"), std::string::npos) << reply.alert;
  EXPECT_TRUE(reply.scripts.empty());
}

// A printing program that writes its arguments, one a line, into a file; both
// in a folder of its own, removed with the object.
class RecordingProgram {
 public:
  // The script writes to a .tmp file and then renames it, so the record appears whole. Arguments
  // can therefore treat its existence as the signal that the program finished.
  RecordingProgram()
      : folder_(NewFolder()),
        program_(folder_ / "impressor-teste.sh"),
        record_(folder_ / "argumentos.txt") {
    std::ofstream out(program_);
    // Each argument goes on its own line, so an argument that contained spaces would still be one
    // line.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record_.string()
        << ".tmp\"\n"
        << "mv \"" << record_.string() << ".tmp\" \"" << record_.string() << "\"\n";
    out.close();
    // owner_all includes execute; without it the page could not start the script.
    fs::permissions(program_, fs::perms::owner_all);
  }
  ~RecordingProgram() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const fs::path& Program() const { return program_; }

  // The recorded lines, after waiting up to five seconds for them.
  std::vector<std::string> Arguments() const {
    // 500 waits of 10 ms make the five seconds. If the record never appears, the ifstream fails
    // and an empty vector comes back.
    for (int i = 0; i < 500 && !fs::exists(record_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Checks without waiting; callers that expect no run sleep first.
  bool Ran() const { return fs::exists(record_); }

 private:
  static fs::path NewFolder() {
    // mkdtemp fills the XXXXXX in place, so the pattern must be a writable array. The returned
    // path is the folder it created.
    char pattern[] = "/tmp/agenda-impressor-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
  fs::path folder_;
  fs::path program_;
  fs::path record_;
};

TEST(AgendaPrinting, SendStartsTheProgramWithExactlyOneArgumentAndThePageDoesNotChange) {
  RecordingProgram program;
  // The third argument of AgendaSession is the printing program the page starts.
  AgendaSession s(testdb::Fixture::kSmall, {}, program.Program().string());
  s.Get();
  AsyncReply reply = s.Click("BTNENVIAIMPRESSAO", {{"EDCOD", "1"}});
  EXPECT_EQ(reply.alert, "");
  // The one answer: the outcome the program reported (it printed: exit 0).
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_NE(reply.scripts[0].find("Ficha enviada para a impressora"), std::string::npos)
      << reply.scripts[0];
  // Sending to the printer must not rewrite EDCOD in the browser.
  EXPECT_FALSE(reply.Updated("EDCOD"));
  EXPECT_EQ(program.Arguments(), (std::vector<std::string>{"1"}));
}

TEST(AgendaPrinting, SendWithTextThatIsNotACodeStartsNothing) {
  RecordingProgram program;
  AgendaSession s(testdb::Fixture::kSmall, {}, program.Program().string());
  s.Get();
  AsyncReply reply = s.Click("BTNENVIAIMPRESSAO", {{"EDCOD", "1; rm -rf /"}});
  EXPECT_TRUE(reply.scripts.empty());
  // The 300 ms sleep gives a wrongly started program time to write its record before Ran is
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(program.Ran());
}

TEST(AgendaPrinting, AProgramThatCannotStartIsReported) {
  // The path leads nowhere, so starting fails. The reply still carries its single script with the
  // failure message.
  AgendaSession s(testdb::Fixture::kSmall, {}, "/tmp/nao-existe/impressor");
  s.Get();
  AsyncReply reply = s.Click("BTNENVIAIMPRESSAO", {{"EDCOD", "1"}});
  ASSERT_EQ(reply.scripts.size(), 1u);
  EXPECT_NE(reply.scripts[0].find("Não foi possível iniciar o programa de impressão"),
            std::string::npos);
}

}  // namespace
