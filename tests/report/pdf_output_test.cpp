// The record sheet as a PDF, checked with real tools: pdfinfo, pdffonts,
// qpdf and pdftotext.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "pdf_check.h"
#include "printing_layout/not_found_sheet.h"
#include "printing_layout/record_sheet_layout.h"
#include "report/atomic_file.h"
#include "report/memory_pipeline.h"
#include "report/report.h"
#include "rtl/process.h"
#include "sample_records.h"
#include "test_folder.h"

namespace {

using report_test::FindWord;

const std::string kRoot = REPORT_SOURCE_ROOT;

// The pipeline is named "PipeReport" because the layout's data texts read from that pipeline. Each
// record prints as one page, and the path is returned so calls can be used inline.
std::string PrintSheet(const std::string& path,
                       std::vector<report::MemoryPipeline::Record> records) {
  report::MemoryPipeline data("PipeReport", std::move(records));
  report::Report r(printing::RecordSheetLayout());
  r.SetDataPipeline(&data);
  r.DeviceType = "pdf";
  r.AllowPrintToFile = true;
  r.ShowPrintDialog = false;
  r.TextFileName = path;
  r.PrintToDevices();
  r.PrintReport();
  return path;
}

class RecordSheetPdf : public ::testing::Test {
 protected:
  // Both PDFs are printed once for the whole suite and shared by every TEST_F. They are held in
  // statics, so the folder lives on the heap until TearDownTestSuite.
  static void SetUpTestSuite() {
    dir_ = new report_test::TempDir;
    full_ = PrintSheet(*dir_ / "consulta-1.pdf", {report_test::FullRecord()});
    empty_ = PrintSheet(*dir_ / "consulta-2.pdf", {report_test::EmptyRecord()});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static report_test::TempDir* dir_;
  static std::string full_, empty_;
};
report_test::TempDir* RecordSheetPdf::dir_ = nullptr;
std::string RecordSheetPdf::full_, RecordSheetPdf::empty_;

TEST_F(RecordSheetPdf, IsOneA4Page) {
  for (const std::string& pdf : {full_, empty_}) {
    const auto info = rtl::RunProgram({"pdfinfo", pdf});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(\nPages:\s+1\n)"))) << info.out;
    // 595.27 x 841.89 points is 210 x 297 mm, the A4 size.
    EXPECT_TRUE(std::regex_search(info.out,
                                  std::regex(R"(\nPage size:\s+595\.27\d* x 841\.89 pts \(A4\))")))
        << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"((^|\n)Title:\s+Report\n)"))) << info.out;
  }
}

TEST_F(RecordSheetPdf, FontsAreEmbeddedSubsetsOfArialsMetricTwin) {
  const auto fonts = rtl::RunProgram({"pdffonts", full_});
  ASSERT_EQ(fonts.exit_code, 0) << fonts.err;
  std::istringstream in(fonts.out);
  std::string line;
  // pdffonts prints two header lines before one line per font.
  std::getline(in, line);  // column titles
  std::getline(in, line);  // dashes
  int count = 0;
  std::set<std::string> families;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    ++count;
    std::smatch m;
    // A subset font's name starts with six capital letters and "+". Groups 2 and 3 are the "emb"
    // and "sub" columns.
    ASSERT_TRUE(std::regex_search(
        line, m,
        std::regex(R"(^[A-Z]{6}\+(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$)")))
        << line;
    families.insert(m[1].str());
    EXPECT_EQ(m[2].str(), "yes") << "not embedded: " << line;
    EXPECT_EQ(m[3].str(), "yes") << "not a subset: " << line;
  }
  EXPECT_EQ(families, (std::set<std::string>{"LiberationSans", "LiberationSans-Bold"}))
      << fonts.out;
  // Exactly two fonts, regular and bold Liberation Sans, so no other font slipped into the page.
  EXPECT_EQ(count, 2);
}

TEST_F(RecordSheetPdf, PassesQpdfCheck) {
  for (const std::string& pdf : {full_, empty_}) {
    const auto check = rtl::RunProgram({"qpdf", "--check", pdf});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.out;
  }
}

TEST_F(RecordSheetPdf, TextsAndValuesInPlace) {
  const std::string text = report_test::LayoutText(full_);
  const char* expected[] = {"Nome",
                            "Maria Aparecida dos Santos Oliveira",
                            "Prontuário",
                            "10234",
                            "Idade",
                            "Data",
                            "07/03/2024",
                            "as:",
                            "Convênio:",
                            "Unimed",
                            "Professora",
                            "Belo Horizonte",
                            "02/11/1976",
                            "Contagem",
                            "MG",
                            "32017-090",
                            "(31) 3391-2020",
                            "(31) 99876-5432",
                            "maria.oliveira@example.com.br",
                            "Dr. Paulo Mendes",
                            "Joaquim Barbosa Lima",
                            "Antônio Ferreira dos Santos",
                            "Luzia Aparecida dos Santos",
                            "José Carlos Oliveira"};
  for (const char* s : expected) EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Idade\s+47\b)"))) << text;
  // The appointment at 08:05 prints as 8:05.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(as:\s+8:05\b)"))) << text;
  EXPECT_EQ(text.find("08:05"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Sexo:\s+F\b)"))) << text;
}

TEST_F(RecordSheetPdf, EveryCaptionOfTheDetailBlocks) {
  const std::string text = report_test::LayoutText(full_);
  for (const auto& band : printing::RecordSheetLayout().bands) {
    for (const auto& e : band.elements) {
      if (const auto* l = std::get_if<report::Label>(&e)) {
        EXPECT_NE(text.find(l->caption), std::string::npos) << l->caption;
      }
    }
  }
  // Repeated captions appear as often as the form has them.
  const std::pair<const char*, int> repeated[] = {{"20/", 6},   {"Esf:", 6}, {"C/Cil:", 6},
                                                  {"Eixo:", 6}, {"OD:", 5},  {"OE:", 5}};
  const auto words = report_test::PageWords(full_);
  for (const auto& [caption, n] : repeated) {
    int found = 0;
    for (const auto& w : words) found += w.text == caption;
    EXPECT_EQ(found, n) << caption;
  }
}

TEST_F(RecordSheetPdf, ElementsWithinHalfAMillimetre) {
  // Expected position is page margin plus band top plus element top. For example, "Convênio:" is
  // at 6.35 + 23.813 + 0.794 = 30.957 mm from the top, within 0.5 mm.
  const double margin = 6.35, detail_top = 23.813;
  struct Where {
    const char* word;
    double band_top, left, top;
  };
  const Where where[] = {
      {"Nome", 0, 100.013, 7.938},
      {"Maria", 0, 110.594, 7.938},
      {"Prontuário", 0, 100.013, 11.642},
      {"10234", 0, 118.522, 11.642},
      {"Idade", 0, 165.629, 11.642},
      {"47", 0, 175.948, 11.642},
      {"07/03/2024", 0, 110.067, 15.875},
      {"as:", 0, 157.163, 15.875},
      {"8:05", 0, 165.629, 15.875},
      {"Convênio:", detail_top, 1.058, 0.794},
      {"Bairro", detail_top, 122.767, 8.996},
      {"32017-090", detail_top, 154.782, 13.230},
      {"ANAMNESE:", detail_top, 1.058, 50.009},
      {"Cover", detail_top, 159.544, 132.292},
      {"Diagnostico", detail_top, 1.058, 179.652},
      {"Exames", detail_top, 129.382, 196.321},
  };
  const auto words = report_test::PageWords(full_);
  for (const auto& w : where) {
    // The first occurrence on the page, which for each word listed is the one placed at the given
    // spot.
    const auto* found = FindWord(words, w.word);
    ASSERT_NE(found, nullptr) << w.word;
    EXPECT_NEAR(found->x_min, margin + w.left, 0.5) << w.word;
    EXPECT_NEAR(found->y_min, margin + w.band_top + w.top, 0.5) << w.word;
  }
}

// The two checks together require the empty record to print every caption word and nothing else.
TEST_F(RecordSheetPdf, EmptyValuesPrintCaptionsOnly) {
  const auto words = report_test::PageWords(empty_);
  const auto captions = report_test::RecordSheetCaptionWords();
  std::set<std::string> seen;
  for (const auto& w : words) {
    EXPECT_TRUE(captions.count(w.text)) << "value printed: " << w.text;
    seen.insert(w.text);
  }
  EXPECT_EQ(seen, captions);
}

// The JPEG bytes must appear verbatim with the DCTDecode filter. The pdfimages listing is only
// checked when that tool runs.
TEST_F(RecordSheetPdf, LogoStoredAsTheJpegItself) {
  const std::string pdf = report::ReadWholeFile(full_);
  EXPECT_NE(pdf.find(std::string(printing::ClinicLogoJpeg())), std::string::npos);
  EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);
  const auto images = rtl::RunProgram({"pdfimages", "-list", full_});
  if (images.exit_code == 0) {
    EXPECT_TRUE(
        std::regex_search(images.out, std::regex(R"(\bimage\s+370\s+82\s+rgb\s+3\s+8\s+jpeg\b)")))
        << images.out;
  }
}

TEST_F(RecordSheetPdf, OutlineHasTheReportAndItsPage) {
  const auto json = rtl::RunProgram({"qpdf", "--json", "--json-key=outlines", full_});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_TRUE(std::regex_search(json.out, std::regex(R"("title": "Report")"))) << json.out;
  EXPECT_TRUE(std::regex_search(json.out, std::regex(R"("title": "Página 1")"))) << json.out;
  EXPECT_TRUE(std::regex_search(json.out, std::regex(R"("destpageposfrom1": 1)"))) << json.out;
  // "/Thumb" in the raw file shows a page thumbnail was written.
  EXPECT_NE(report::ReadWholeFile(full_).find("/Thumb"), std::string::npos);
}

TEST(RecordSheetPdfValues, LongTextsGrowOrStayInTheirElements) {
  report_test::TempDir dir;
  auto record = report_test::FullRecord();
  record["NOME"] =
      std::string("Maria Aparecida dos Santos Oliveira de Albuquerque Cavalcanti Figueiredo");
  record["PROFISSAO"] =
      std::string("Engenheira agrônoma especialista em irrigação de precisão e solos tropicais");
  record["EMAIL"] =
      std::string("um.endereco.de.correio.muito.comprido.mesmo@provedor-de-exemplo.com.br");
  const std::string pdf = PrintSheet(dir / "longo.pdf", {record});
  const auto words = report_test::PageWords(pdf);
  const double margin = 6.35, detail_top = 23.813;
  // The name's element grows to the right beyond its designed width.
  const auto* last_name = FindWord(words, "Figueiredo");
  ASSERT_NE(last_name, nullptr);
  // 110.594 + 24.871 is the designed right edge of the name element, and the last word must end
  // beyond it.
  EXPECT_GT(last_name->x_max, margin + 110.594 + 24.871);
  // The occupation is cut at the end of its element (95.776 + 51.329).
  const auto* first = FindWord(words, "Engenheira");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FindWord(words, "tropicais"), nullptr);
  // Looks at words in the first 3 mm of the detail band that start inside the occupation element,
  // and each must end at its right edge.
  for (const auto& w : words) {
    if (w.y_min > margin + detail_top && w.y_min < margin + detail_top + 3 &&
        w.x_min >= margin + 95.776 - 0.1 && w.x_min < margin + 147.109 - 0.1) {
      EXPECT_LE(w.x_max, margin + 95.776 + 51.329 + 0.05) << w.text;
    }
  }
  // The address is too long for its element, so it never appears as a whole word.
  EXPECT_EQ(
      FindWord(words, "um.endereco.de.correio.muito.comprido.mesmo@provedor-de-exemplo.com.br"),
      nullptr);
}

TEST(RecordSheetPdfValues, OnePagePerRecordWithAnOutlineNodeEach) {
  report_test::TempDir dir;
  auto second = report_test::FullRecord();
  second["NOME"] = std::string("Segundo Paciente");
  auto third = report_test::FullRecord();
  third["NOME"] = std::string("Terceira Paciente");
  const std::string pdf = PrintSheet(dir / "tres.pdf", {report_test::FullRecord(), second, third});
  const auto info = rtl::RunProgram({"pdfinfo", pdf});
  EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(\nPages:\s+3\n)"))) << info.out;
  const auto json = rtl::RunProgram({"qpdf", "--json", "--json-key=outlines", pdf});
  for (const char* title : {"Página 1", "Página 2", "Página 3"})
    EXPECT_NE(json.out.find(std::string("\"title\": \"") + title + "\""), std::string::npos)
        << title;
  // Page 3 holds the third record, so records print in pipeline order, one per page.
  const auto page3 = rtl::RunProgram({"pdftotext", "-f", "3", "-l", "3", "-layout", pdf, "-"});
  EXPECT_NE(page3.out.find("Terceira Paciente"), std::string::npos);
}

TEST(NotFoundPdf, ShippedFileSaysTheSheetIsNotAvailable) {
  const std::string pdf = kRoot + "/wwwroot/pdf/404.pdf";
  const auto info = rtl::RunProgram({"pdfinfo", pdf});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(\nPages:\s+1\n)"))) << info.out;
  const auto check = rtl::RunProgram({"qpdf", "--check", pdf});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  const std::string text = report_test::LayoutText(pdf);
  EXPECT_NE(text.find("Ficha não disponível"), std::string::npos) << text;
  EXPECT_NE(text.find(printing::kNotFoundReason), std::string::npos) << text;
  // The shipped file is what the code makes (apart from its creation date).
  report_test::TempDir dir;
  report::Report fresh(printing::NotFoundLayout());
  fresh.DeviceType = "PDF";
  fresh.AllowPrintToFile = true;
  fresh.TextFileName = dir / "404.pdf";
  fresh.PrintReport();
  // Compared as extracted text, since the creation dates make the files differ byte for byte.
  EXPECT_EQ(report_test::LayoutText(fresh.TextFileName), text);
}

}  // namespace
