#include "pages/common/SweetAlerts.h"

#include <gtest/gtest.h>

namespace {

std::size_t Count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// The fixed pieces of the prompt add up to 506 characters; the script is that
// plus each argument (pEditDest counted twice).
TEST(SweetAlerts, PromptIsFixedPiecesPlusArguments) {
  EXPECT_EQ(SweetAlerts::swalPrompt("", "", "", "", "", "", "").size(), 506u);
  const std::string s =
      SweetAlerts::swalPrompt("Cadastrar Convenio", "Digite a Descrição", "EDTEMPDESC", "",
                              "Salvar", "Cancelar", "BTNSALVACONV");
  EXPECT_EQ(s.size(), 506u + 18 + std::string("Digite a Descrição").size() + 2 * 10 + 6 + 8 + 12);
  EXPECT_EQ(Count(s, "EDTEMPDESC"), 2u);
  EXPECT_NE(s.find("document.getElementById('EDTEMPDESC').value= "
                   "inputValue;AddChangedControl('EDTEMPDESC');"),
            std::string::npos);
  EXPECT_NE(s.find("setTimeout(function () {      BTNSALVACONV.click(); }, 500);});"),
            std::string::npos);
  EXPECT_NE(s.find("    inputValue: \"\"  }, function (inputValue) {"), std::string::npos);
  EXPECT_EQ(s.rfind("swal({     title: \"Cadastrar Convenio\", ", 0), 0u);
  EXPECT_NE(s.find("Digite a Descrição"), std::string::npos);  // accents pass unchanged
}

TEST(SweetAlerts, PromptStartValueAndCaptionsInPlace) {
  const std::string s = SweetAlerts::swalPrompt("T", "X", "ED", "abc", "Sim", "Não", "BT");
  EXPECT_NE(s.find("    confirmButtonText: \"Sim\", "), std::string::npos);
  EXPECT_NE(s.find("    cancelButtonText: \"Não\", "), std::string::npos);
  EXPECT_NE(s.find("    inputValue: \"abc\"  }"), std::string::npos);
  EXPECT_NE(s.find("if (inputValue === false) return false;if (inputValue === \"\") "
                   "{setTimeout(function () {"
                   "  swal(\"Digite alguma coisa!\");}, 500);  return false}"),
            std::string::npos);
}

TEST(SweetAlerts, ErrorScript) {
  EXPECT_EQ(SweetAlerts::swalError("", "Digite no minímo 3 caracteres"),
            "swal(\"\", \"Digite no minímo 3 caracteres\", \"error\");");
  // With an empty title the script is 22 characters longer than the message.
  const std::string msg = "Digite no miníme 3 caracteres";
  EXPECT_EQ(SweetAlerts::swalError("", msg).size(), msg.size() + 22);
  EXPECT_EQ(SweetAlerts::swalError("Título", "m"), "swal(\"Título\", \"m\", \"error\");");
}

// The builders escape what they splice: a quote, backslash or line break in
// a text cannot end its string literal; a button that is not a plain name is
// refused.
TEST(SweetAlerts, ArgumentsAreEscapedForTheirStrings) {
  EXPECT_EQ(SweetAlerts::swalError("A \"b\"", "x\\y\n</script>"),
            "swal(\"A \\\"b\\\"\", \"x\\\\y\\n\\u003C/script\\u003E\", \"error\");");
  const std::string s =
      SweetAlerts::swalPrompt("T", "D'Ávila", "ED'X", "v\"", "Sim", "Não", "BT_1");
  EXPECT_NE(s.find("    text: \"D\\'Ávila\", "), std::string::npos) << s;
  EXPECT_NE(s.find("    inputValue: \"v\\\"\"  }"), std::string::npos) << s;
  EXPECT_NE(s.find("document.getElementById('ED\\'X')"), std::string::npos) << s;
  EXPECT_THROW(SweetAlerts::swalPrompt("T", "X", "ED", "", "S", "N", "alert(1);BT"),
               std::invalid_argument);
}

}  // namespace
