// Test support: the lines of a script text the pages write, in which every
// line ends with "\r\n" (a last line without it fails the calling test).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace agenda_test {

inline std::vector<std::string> ScriptLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "last line without CR LF";
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

}  // namespace agenda_test
