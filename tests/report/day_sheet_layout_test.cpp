// The day sheet's layout and the engine's group header band it relies on:
// the shipped template equals the built-in layout, a group header prints
// where its field changes and again atop a page that continues a group, and
// the layout file keeps the band through a write and a read.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pdf_check.h"
#include "printing_layout/day_sheet_layout.h"
#include "report/atomic_file.h"
#include "report/error.h"
#include "report/layout_file.h"
#include "report/memory_pipeline.h"
#include "report/pdf_device.h"
#include "rtl/process.h"
#include "test_folder.h"

namespace {

const std::string kRoot = REPORT_SOURCE_ROOT;

using Record = report::MemoryPipeline::Record;

Record Row(const std::string& doctor, const std::string& time, const std::string& patient) {
  Record r;
  for (const std::string& column : printing::DaySheetColumns()) r[column] = std::string();
  r["CLINICA"] = std::string("CLÍNICA TESTE");
  r["TITULO"] = std::string("Agenda do dia 14/12/2026 (segunda-feira)");
  r["MEDICO"] = doctor;
  r["HORA"] = time;
  r["PACIENTE"] = patient;
  r["ESTADO"] = std::string("Marcada");
  return r;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DaySheetLayout, ShippedTemplateFileIsTheBuiltInLayout) {
  const std::string path = kRoot + "/files/relatorios/agendadia.rtm";
  EXPECT_EQ(report::ReadWholeFile(path), report::WriteLayout(printing::DaySheetLayout()))
      << "files/relatorios/agendadia.rtm is out of date: build the target "
         "record-sheet-assets-update";
  EXPECT_TRUE(report::ReadLayoutFile(path) == printing::DaySheetLayout());
}

TEST(DaySheetLayout, GroupHeaderWithoutFieldIsRefused) {
  report::Layout l = printing::DaySheetLayout();
  for (auto& b : l.bands)
    if (b.kind == report::BandKind::GroupHeader) b.group_field.clear();
  EXPECT_THROW(report::ValidateLayout(l), report::Error);
  std::string text = report::WriteLayout(printing::DaySheetLayout());
  text = std::regex_replace(text, std::regex(" group-field=MEDICO"), "");
  EXPECT_THROW(report::ReadLayout(text, "agendadia.rtm"), report::LayoutFileError);
}

TEST(DaySheetLayout, GroupHeaderPrintsAtEachDoctorAndAtopContinuedPages) {
  // Two doctors: 3 appointments, then 60 (more than one landscape page).
  std::vector<Record> rows;
  for (int i = 0; i < 3; ++i)
    rows.push_back(
        Row("DR. ANTÔNIO", "08:0" + std::to_string(i), "PACIENTE A" + std::to_string(i)));
  for (int i = 0; i < 60; ++i)
    rows.push_back(Row("DRA. BEATRIZ",
                       std::to_string(10 + i / 6) + ":" + std::to_string(i % 6) + "0",
                       "PACIENTE B" + std::to_string(i)));
  report::MemoryPipeline data(printing::kDaySheetPipeline, rows);
  report_test::TempDir dir;
  const std::string pdf = dir / "dia.pdf";
  const int pages = report::PrintPdf(printing::DaySheetLayout(), &data, pdf);
  ASSERT_EQ(pages, 2);

  const std::string text = report_test::LayoutText(pdf);
  EXPECT_EQ(Count(text, "DR. ANTÔNIO"), 1) << text;
  EXPECT_EQ(Count(text, "DRA. BEATRIZ"), 2) << "named on both of its pages\n" << text;
  EXPECT_EQ(Count(text, "Agenda do dia 14/12/2026"), 2) << text;
  EXPECT_EQ(Count(text, "Situação"), 3) << "column captions under every doctor's name\n" << text;
  // Order: the first doctor's rows, then the second's, in the pipeline's order.
  const size_t a2 = text.find("PACIENTE A2"), b0 = text.find("PACIENTE B0"),
               b59 = text.find("PACIENTE B59");
  ASSERT_NE(a2, std::string::npos);
  ASSERT_NE(b59, std::string::npos);
  EXPECT_LT(a2, text.find("DRA. BEATRIZ"));
  EXPECT_LT(b0, b59);

  const auto check = rtl::RunProgram({"qpdf", "--check", pdf});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

}  // namespace
