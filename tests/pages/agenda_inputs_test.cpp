// The agenda page's text inputs and memos all carry a maxlength, so nobody
// types more than the server and the columns take.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "agenda_test_support.h"

namespace {

using agenda_test::AgendaSession;

TEST(AgendaInputs, EveryTextInputAndMemoCarriesAMaxLength) {
  AgendaSession s;
  const std::string html = s.Get();
  static const std::regex tag("<(input type=\"(text|password)\"|textarea)[^>]*>");
  int seen = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), tag), end; it != end; ++it) {
    const std::string element = it->str();
    // The page's controls (the template's own read-only name box is no input).
    if (element.find(" name=\"") == std::string::npos) continue;
    ++seen;
    EXPECT_NE(element.find(" maxlength=\""), std::string::npos) << element;
  }
  // At least dataag, horaag, edpesqpac, the three codes, EDVALOR and memoobs;
  // the walk-in form, the overbooking mark and Remarcar's fields add theirs.
  EXPECT_GE(seen, 8);
  EXPECT_NE(html.find("id=\"MEMOOBS\" name=\"MEMOOBS\""), std::string::npos);
}

}  // namespace
