// The line syntax of layout files, shared by their reader and writer.
//
// A line is a keyword followed by words separated by blanks. A word is either
// key=value or a plain value. A value is bare (no blank, quote or "=") or
// quoted with double quotes, inside which \\ \" \n \t and \r are the only
// escapes. "#" starts a comment line. Internal to the report library; pure
// functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace report::text {

struct Word {
  std::string key;  // empty for a plain value
  std::string value;
};

struct Line {
  std::string keyword;
  std::vector<Word> words;
};

// Splits one line; throws std::invalid_argument with a message in Portuguese
// when the line cannot be split (an unclosed quote, a bad escape).
Line Split(std::string_view line);

// The value as the writer puts it: bare when it is a plain word, else quoted.
std::string Quote(std::string_view value);

// Numbers in their shortest exact form ("100.013", "0", "6.35").
std::string Number(double v);

}  // namespace report::text
