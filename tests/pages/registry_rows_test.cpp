// The texts of the registry pages built without a database: the rows of the
// patient list, the doctor list and the day agenda list item by item (each
// literal checked against its length), the day list's title and the search
// pattern.
#include "pages/registry/registry_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
  std::string text;
  std::size_t length;  // characters of a literal item; 0 for a value
};

// Concatenates the items after checking every literal's length.
std::string Join(const std::vector<Item>& items) {
  std::string out;
  for (const Item& item : items) {
    if (item.length) EXPECT_EQ(item.text.size(), item.length) << item.text;
    out += item.text;
  }
  return out;
}

TEST(RegistryRows, PatientRowHasTheTwentyThreeItems) {
  const std::vector<Item> items = {
      {"<tr class=\"gradeX\">", 19},
      {"<td class=\"text-right\" >", 24},
      {"42", 0},
      {" </td>", 6},
      {"<td  >", 6},
      {"MARIA DA SILVA", 0},
      {" </td>", 6},
      {"<td >", 5},
      {"(11) 3333-4444", 0},
      {" </td>", 6},
      {"<td >", 5},
      {"SÃO PAULO", 0},
      {" </td>", 6},
      {"<td >", 5},
      {"UNIMED", 0},
      {" </td>", 6},
      {"<td class=\"text-center\">", 24},
      {"<button type=\"button\" class=\"btn btn-info btn-sm\" onclick=\"return setaPaciente(", 79},
      {"42", 0},
      {", 'alterar')\"><i class=\"fa fa-edit\"></i></button>", 49},
      {"</td>", 5},
      {"</tr>", 5},
      {"\r\n", 2},
  };
  EXPECT_EQ(registry::PatientRow(42, "MARIA DA SILVA", "(11) 3333-4444", "SÃO PAULO", "UNIMED"),
            Join(items));
}

TEST(RegistryRows, PatientRowMissingCityAndPlanTexts) {
  EXPECT_EQ(registry::kCidadeNaoInformada, "Cidade não informada");
  EXPECT_EQ(registry::kConvenioNaoInformado, "Não informado");
  const std::string row = registry::PatientRow(2, "JOÃO", "", registry::kCidadeNaoInformada.data(),
                                               registry::kConvenioNaoInformado.data());
  EXPECT_NE(row.find("<td >Cidade não informada </td><td >Não informado </td>"), std::string::npos);
  EXPECT_NE(row.find("<td >"
                     " </td>"),
            std::string::npos);  // the empty phone
}

// Names come from the database: they show as text, and nothing of them can
// reach the onclick script, which carries only the integer code.
TEST(RegistryRows, PatientRowEscapesDatabaseTexts) {
  const std::string row =
      registry::PatientRow(7, "<script>alert('x')</script>", "\"1\" & 2", "D'ÁVILA <b>", "A&B");
  EXPECT_EQ(row.find("<script>"), std::string::npos);
  EXPECT_NE(row.find("<td  >&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; </td>"),
            std::string::npos);
  EXPECT_NE(row.find("<td >&quot;1&quot; &amp; 2 </td>"), std::string::npos);
  EXPECT_NE(row.find("<td >D&#39;ÁVILA &lt;b&gt; </td>"), std::string::npos);
  EXPECT_NE(row.find("<td >A&amp;B </td>"), std::string::npos);
  EXPECT_NE(row.find("onclick=\"return setaPaciente(7, 'alterar')\""), std::string::npos);
  // Exactly one button in the action cell.
  const std::size_t cell = row.find("<td class=\"text-center\">");
  EXPECT_EQ(row.find("<button", row.find("<button", cell) + 1), std::string::npos);
}

TEST(RegistryRows, DoctorRowHasTheTwentyItems) {
  const std::vector<Item> items = {
      {"<tr class=\"gradeX\">", 19},
      {"<td class=\"text-right\" >", 24},
      {"3", 0},
      {" </td>", 6},
      {"<td  >", 6},
      {"DR. ANTÔNIO", 0},
      {" </td>", 6},
      {"<td >", 5},
      {"(11) 2222-1111", 0},
      {" </td>", 6},
      {"<td class=\"text-right\" >", 24},
      {"150,5", 0},
      {" </td>", 6},
      {"<td class=\"text-center\">", 24},
      {"<button type=\"button\" class=\"btn btn-info btn-sm\" onclick=\"return setaMedico(", 77},
      {"3", 0},
      {", 'alterar')\"><i class=\"fa fa-edit\"></i></button>", 49},
      {"</td>", 5},
      {"</tr>", 5},
      {"\r\n", 2},
  };
  EXPECT_EQ(registry::DoctorRow(3, "DR. ANTÔNIO", "(11) 2222-1111", "150,5"), Join(items));
  EXPECT_NE(registry::DoctorRow(1, "DRA. D'AVILA", "", "").find("<td  >DRA. D&#39;AVILA </td>"),
            std::string::npos);
  EXPECT_NE(registry::DoctorRow(1, "X", "", "").find("<td class=\"text-right\" > </td>"),
            std::string::npos);
}

TEST(RegistryRows, DaySlotRowHasTheTwentySixItems) {
  const std::string cell = "<td class=\"text-right\" >";
  const std::vector<Item> items = {
      {"<tr class=\"gradeX\">", 19},
      {cell, 24},
      {"08:05", 0},
      {" </td>", 6},
      {cell, 24},
      {"ANA SOUZA", 0},
      {" </td>", 6},
      {cell, 24},
      {"(21) 9999-0000", 0},
      {" </td>", 6},
      {cell, 24},
      {"RETORNO", 0},
      {" </td>", 6},
      {cell, 24},
      {"AMIL", 0},
      {" </td>", 6},
      {"<td>", 4},
      {"<button type=\"button\" data-toggle=\"modal\" data-target=\"#cadagenda\" class=\"btn "
       "btn-info btn-sm\" "
       "onclick=\"return setaProd(",
       120},
      {"11", 0},
      {", 'alterar')\"><i class=\"fa fa-plus\"></i></button>", 49},
      {"&nbsp;<button type=\"button\" class=\"btn btn-danger btn-sm\" onclick=\"return setaProd(",
       83},
      {"11", 0},
      {", 'alterar')\"><i class=\"fa fa-trash-o\"></i></button>", 52},
      {"</td>", 5},
      {"</tr>", 5},
      {"\r\n", 2},
  };
  EXPECT_EQ(registry::DaySlotRow("08:05", "ANA SOUZA", "(21) 9999-0000", "RETORNO", "AMIL", 11),
            Join(items));
}

// A free slot: empty cells, both buttons still there.
TEST(RegistryRows, FreeSlotKeepsBothButtons) {
  const std::string row = registry::DaySlotRow("10:00", "", "", "", "", 12);
  const std::string empty = "<td class=\"text-right\" > </td>";
  std::size_t n = 0;
  for (auto p = row.find(empty); p != std::string::npos; p = row.find(empty, p + 1)) ++n;
  EXPECT_EQ(n, 4u);
  EXPECT_NE(row.find("setaProd(12, 'alterar')\"><i class=\"fa fa-plus\">"), std::string::npos);
  EXPECT_NE(row.find("setaProd(12, 'alterar')\"><i class=\"fa fa-trash-o\">"), std::string::npos);
}

TEST(RegistryRows, DaySlotRowEscapesNames) {
  const std::string row = registry::DaySlotRow("09:00", "O'HARA <i>", "", "", "", 1);
  EXPECT_NE(row.find(">O&#39;HARA &lt;i&gt; </td>"), std::string::npos);
}

TEST(RegistryRows, DayListTitle) {
  EXPECT_EQ(registry::DayListTitle("15/01/2030", "DR. ANTÔNIO TESTE"),
            "Agenda 15/01/2030 - DR. ANTÔNIO TESTE");
  EXPECT_EQ(registry::DayListTitle("15/01/2030", ""), "Agenda 15/01/2030 - ");
  EXPECT_EQ(std::string("Agenda ").size(), 7u);
  EXPECT_EQ(std::string(" - ").size(), 3u);
}

TEST(RegistryRows, SearchPattern) {
  struct Case {
    const char* typed;
    const char* pattern;
  };
  const Case cases[] = {
      {"mar", "%MAR%"},
      {"Maria da", "%MARIA DA%"},    // blanks stay blanks
      {"   ", "%   %"},              // three blanks
      {"joão", "%JOãO%"},            // only a-z change: ã stays lower case
      {"d'av", "%D'AV%"},            // the apostrophe is a plain character (bound)
      {"mar%silva", "%MAR%SILVA%"},  // the user's % stays a wildcard
      {"an_", "%AN_%"},              // and so does _
      {"ÁGUA", "%ÁGUA%"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry::SearchPattern(c.typed), c.pattern) << c.typed;
}

}  // namespace
