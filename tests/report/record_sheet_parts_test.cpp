// The shared printing pieces that need no database: slot codes from outside
// text, paths and the statement's text.
#include <gtest/gtest.h>

#include <regex>

#include "printing/record_sheet.h"
#include "printing_layout/record_sheet_layout.h"

namespace {

// Each case pairs an input with the code it must give, or with an empty optional when the text
// must be refused.
TEST(SlotCode, OnlyWholeNumbersBecomeCodes) {
  // Accepted text is an optional sign and decimal digits that fit in an int, so 2147483647 passes
  // and 2147483648 is refused. Also refused: empty text, spaces or a newline around the digits,
  // anything after them, hex, decimals, a bare sign and non-ASCII digits.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"12", 12},
      {"0", 0},
      {"+7", 7},
      {"-3", -3},
      {"2147483647", 2147483647},
      {"EDCOD", {}},
      {"", {}},
      {" 12", {}},
      {"12 ", {}},
      {"12a", {}},
      {"1 OR 1=1", {}},
      {"1;DROP", {}},
      {"2147483648", {}},
      {"0x10", {}},
      {"1.5", {}},
      {"+", {}},
      {"-", {}},
      {"١٢", {}},
      {"12\n", {}},
  };
  // The text streamed after the check names the failing input in the test output.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(printing::SlotCodeFromText(text), expected) << text;
}

// With or without a trailing slash, the application folder must give the same paths, with no
// doubled slash.
TEST(SheetPaths, ComposedUnderTheApplicationFolder) {
  for (const char* app : {"/srv/clinica", "/srv/clinica/"}) {
    const auto p = printing::RecordSheetPaths(app, 42);
    EXPECT_EQ(p.pdf_folder, "/srv/clinica/wwwroot/pdf");
    EXPECT_EQ(p.template_file, "/srv/clinica/files/relatorios/prontuario.rtm");
    // pdf_name is pdf_file without its application and wwwroot prefix. The number 42 appears in
    // both as consulta-42.pdf.
    EXPECT_EQ(p.pdf_name, "/pdf/consulta-42.pdf");
    EXPECT_EQ(p.pdf_file, "/srv/clinica/wwwroot/pdf/consulta-42.pdf");
  }
  EXPECT_STREQ(printing::kNotFoundPdfName, "/pdf/404.pdf");
}

TEST(RecordSheetStatement, NineLinesWithTheSlotBoundAndAnEmptyAgeWithoutBirthDate) {
  const auto& lines = printing::RecordSheetStatement();
  // The nine lines are the select list, seven join lines and the where clause with the named
  // parameter CODHORAAGENDAMENTO.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(
      lines[0].rfind(
          "SELECT hr.*, a.data, m.nome medico, c.descricao convenio, p.*, t.descricao tipo, ", 0),
      0u);
  // IDADE is NULL when the birth date is missing; otherwise it is the day difference divided by
  // 365, cast to whole years. The next check ensures that no coalesce turns a missing age into a
  // value.
  EXPECT_NE(
      lines[0].find(
          "CASE WHEN P.datanasc IS NULL THEN NULL ELSE CAST(((current_date - P.datanasc) / 365) "
          "as INTEGER) END IDADE"),
      std::string::npos);
  EXPECT_EQ(lines[0].find("coalesce"), std::string::npos);
  EXPECT_NE(lines[0].find("CD.NOME CIDADE, UF.SIGLA UF  FROM horasagendamento HR"),
            std::string::npos);
  EXPECT_EQ(lines[1], " join agendamento a on a.codagendamento=hr.codagendamento");
  EXPECT_EQ(lines[2], "LEFT join medicos m on m.codmedico=a.codmedico");
  EXPECT_EQ(lines[3], "LEFT join convenios c on c.codconvenio=hr.codconvenio");
  EXPECT_EQ(lines[4], "LEFT join tipoatendimento t on t.codtipoatendimento=hr.codtipoatendimento");
  EXPECT_EQ(lines[5], "LEFT join pacientes p on p.codpaciente=hr.codpaciente");
  EXPECT_EQ(lines[6], "LEFT JOIN CIDADES CD ON CD.CODCIDADE=P.CODCIDADE");
  EXPECT_EQ(lines[7], "LEFT JOIN UF ON UF.CODUF=CD.CODUF");
  EXPECT_EQ(lines[8], "where codhoraagendamento=:CODHORAAGENDAMENTO");
}

}  // namespace
