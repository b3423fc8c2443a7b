/*
 * Runs the poppler command-line tools through rtl::RunProgram for the report tests. A nonzero exit
 * becomes std::runtime_error carrying the tool's stderr, and the output becomes either laid-out
 * text or page-1 words with boxes. Boxes arrive in points and are converted to millimetres, so
 * tests can compare them directly with layout coordinates measured from the top left.
 */
#include "pdf_check.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include "printing_layout/record_sheet_layout.h"
#include "rtl/process.h"

namespace report_test {
namespace {

// 25.4 mm per inch over 72 points per inch. For example, 595.28 pt, the A4 width, becomes 210 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, std::string(from).size(), to);
  }
  return s;
}

}  // namespace

std::vector<Word> PageWords(const std::string& pdf) {
  const rtl::ProgramResult r =
      rtl::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"});
  if (r.exit_code != 0) throw std::runtime_error("pdftotext -bbox failed: " + r.err);
  static const std::regex word_re(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), word_re), end; it != end; ++it) {
    const auto& m = *it;
    // Capture groups 1 to 4 are xMin, yMin, xMax, yMax in points, and group 5 is the escaped word.
    words.push_back(Word{Unescape(m[5].str()), std::stod(m[1].str()) * kMmPerPoint,
                         std::stod(m[2].str()) * kMmPerPoint, std::stod(m[3].str()) * kMmPerPoint,
                         std::stod(m[4].str()) * kMmPerPoint});
  }
  return words;
}

std::string LayoutText(const std::string& pdf) {
  const rtl::ProgramResult r = rtl::RunProgram({"pdftotext", "-layout", pdf, "-"});
  if (r.exit_code != 0) throw std::runtime_error("pdftotext -layout failed: " + r.err);
  return r.out;
}

// Splits each Label caption on whitespace. Data text elements are skipped, so field values never
// appear in the set.
std::set<std::string> RecordSheetCaptionWords() {
  std::set<std::string> words;
  for (const auto& band : printing::RecordSheetLayout().bands) {
    for (const auto& e : band.elements) {
      if (const auto* l = std::get_if<report::Label>(&e)) {
        std::istringstream in(l->caption);
        for (std::string w; in >> w;) words.insert(w);
      }
    }
  }
  return words;
}

// nth counts down on each match, so nth=1 skips the first match and returns the second.
const Word* FindWord(const std::vector<Word>& words, const std::string& text, int nth) {
  for (const auto& w : words)
    if (w.text == text && nth-- == 0) return &w;
  return nullptr;
}

}  // namespace report_test
