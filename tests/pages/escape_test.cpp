/*
 * Checks the two escapers case by case: each input has its HTML and JavaScript forms, and the
 * attribute helper applies both in order.
 */
#include "web/common/escape.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* in;
  const char* html;
  const char* js;
};

TEST(Escape, Table) {
  const Case cases[] = {
      {"ANA DA SILVA", "ANA DA SILVA", "ANA DA SILVA"},
      {"D'AVILA", "D&#39;AVILA", "D\\'AVILA"},
      {"O'Brien <b>\"x\"</b>", "O&#39;Brien &lt;b&gt;&quot;x&quot;&lt;/b&gt;",
       "O\\'Brien \\u003Cb\\u003E\\\"x\\\"\\u003C/b\\u003E"},
      {"a&b", "a&amp;b", "a\\u0026b"},
      {"back\\slash", "back\\slash", "back\\\\slash"},
      {"line\r\nbreak", "line\r\nbreak", "line\\r\\nbreak"},
      {"João Conceição", "João Conceição", "João Conceição"},
      {"</script>", "&lt;/script&gt;", "\\u003C/script\\u003E"},
      {"sep\xE2\x80\xA8x", "sep\xE2\x80\xA8x", "sep\\u2028x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(web::HtmlEscape(c.in), c.html) << c.in;
    EXPECT_EQ(web::JsEscape(c.in), c.js) << c.in;
  }
}

// The JavaScript escape comes first, so its backslash stays in front of each HTML entity.
TEST(Escape, JsInsideAttributeIsJsThenHtml) {
  EXPECT_EQ(web::JsInHtmlAttr("O'Brien \"x\""), "O\\&#39;Brien \\&quot;x\\&quot;");
}

}  // namespace
