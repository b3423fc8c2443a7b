// Looks into PDF files with the poppler and qpdf tools, for the report tests.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace report_test {

struct Word {
  std::string text;
  double x_min, y_min, x_max, y_max;  // millimetres from the page's top left corner
};

// The words of page 1 with their boxes (pdftotext -bbox).
std::vector<Word> PageWords(const std::string& pdf);

// pdftotext -layout of the whole file.
std::string LayoutText(const std::string& pdf);

// Every word of every caption of the record sheet's built-in layout.
std::set<std::string> RecordSheetCaptionWords();

// The n-th (0-based) word with this text, or nullptr.
const Word* FindWord(const std::vector<Word>& words, const std::string& text, int nth = 0);

}  // namespace report_test
