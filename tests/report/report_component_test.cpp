// The Report component's operations: template loading, device settings,
// printing to devices, pipeline handling and whole-file replacement.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "printing_layout/record_sheet_layout.h"
#include "report/atomic_file.h"
#include "report/error.h"
#include "report/layout_file.h"
#include "report/memory_pipeline.h"
#include "report/report.h"
#include "rtl/process.h"
#include "sample_records.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

// Builds a report that prints one full record to a PDF in a fresh folder; each test changes one
// setting of this working baseline. Members are built in declaration order, so dir exists before
// pdf is composed from it. data is destroyed after report, so the address passed to report stays
// valid for the report's whole life.
struct Fixture {
  report_test::TempDir dir;
  report::MemoryPipeline data{"PipeReport", {report_test::FullRecord()}};
  report::Report report{printing::RecordSheetLayout()};
  std::string pdf = dir / "consulta-7.pdf";

  Fixture() {
    report.SetDataPipeline(&data);
    report.DeviceType = "pdf";
    report.AllowPrintToFile = true;
    report.ShowPrintDialog = false;
    report.TextFileName = pdf;
  }
};

// Runs f and returns the message of any report::Error it throws, or an empty string if it returns
// normally. Exceptions of other types pass through to the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const report::Error& e) {
    return e.what();
  }
  return "";
}

TEST(ReportComponent, DeviceTypeIsMatchedWithoutRegardToCase) {
  for (const char* device : {"pdf", "PDF", "Pdf"}) {
    Fixture f;
    f.report.DeviceType = device;
    f.report.PrintReport();
    EXPECT_TRUE(fs::exists(f.pdf)) << device;
  }
}

TEST(ReportComponent, SettingsThatCannotWorkOnAServerAreErrors) {
  struct Case {
    const char* what;
    std::function<void(report::Report&)> change;
    const char* fragment;
  };
  // Each case breaks one setting of the working fixture. The error must name that setting or quote
  // the device, and the folder must stay empty, so nothing is written before the check fails.
  const Case cases[] = {
      {"screen device", [](report::Report& r) { r.DeviceType = "Screen"; },
       "\"Screen\" não disponível"},
      {"printer device", [](report::Report& r) { r.DeviceType = "Printer"; },
       "\"Printer\" não disponível"},
      {"print dialog", [](report::Report& r) { r.ShowPrintDialog = true; }, "ShowPrintDialog"},
      {"no print to file", [](report::Report& r) { r.AllowPrintToFile = false; },
       "AllowPrintToFile"},
      {"no file name", [](report::Report& r) { r.TextFileName.clear(); }, "TextFileName"},
      {"no pipeline", [](report::Report& r) { r.SetDataPipeline(nullptr); }, "nenhum dado"},
  };
  for (const auto& c : cases) {
    Fixture f;
    c.change(f.report);
    const std::string error = ErrorOf([&] { f.report.PrintReport(); });
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(report_test::ListFolder(f.dir.path()).empty()) << c.what;
  }
}

// With no devices attached, PrintToDevices writes nothing and never opens the pipeline. Once a
// device is attached, output goes only to that device's file and not to TextFileName.
TEST(ReportComponent, PrintToDevicesWithoutDevicesDoesNothing) {
  Fixture f;
  f.report.PrintToDevices();
  EXPECT_TRUE(report_test::ListFolder(f.dir.path()).empty());
  EXPECT_EQ(f.data.OpenCount(), 0);
  f.report.AttachDevice(std::make_unique<report::PdfFileDevice>(f.dir / "anexo.pdf"));
  f.report.PrintToDevices();
  EXPECT_TRUE(fs::exists(f.dir / "anexo.pdf"));
  EXPECT_FALSE(fs::exists(f.pdf));
}

TEST(ReportComponent, LoadingATemplateReplacesLayoutAndOutputSettings) {
  Fixture f;
  report::Layout other = printing::RecordSheetLayout();
  // Dropping the last band leaves only the header. The printed text later shows the header title
  // but not the detail band's Convênio label.
  other.bands.pop_back();  // header only
  other.output.device_type = "Screen";
  other.output.text_file_name = "outro.pdf";
  other.output.allow_print_to_file = false;
  const std::string rtm = f.dir / "modelo.rtm";
  report::WriteLayoutFile(other, rtm);
  f.report.Template.FileName = rtm;
  // Loading replaces the layout and the device, file name and print-to-file settings with those
  // stored in the file.
  f.report.Template.LoadFromFile();
  EXPECT_TRUE(f.report.layout() == other);
  EXPECT_EQ(f.report.DeviceType, "Screen");
  EXPECT_EQ(f.report.TextFileName, "outro.pdf");
  EXPECT_FALSE(f.report.AllowPrintToFile);
  // Settings made after the load win.
  f.report.DeviceType = "pdf";
  f.report.AllowPrintToFile = true;
  f.report.TextFileName = f.pdf;
  f.report.PrintReport();
  // With "-" as its output, pdftotext writes the extracted text to standard output.
  const auto text = rtl::RunProgram({"pdftotext", f.pdf, "-"}).out;
  EXPECT_NE(text.find("Prontuário"), std::string::npos);
  EXPECT_EQ(text.find("Convênio:"), std::string::npos);  // the detail band is gone
}

// Covers three failing loads: a missing file, a file whose second line is refused, and an empty
// file name. Each must raise a report::Error; the message names the file, and for the parse error
// also the line.
TEST(ReportComponent, AFailedLoadKeepsTheLayoutAndNamesTheFile) {
  Fixture f;
  const report::Layout before = f.report.layout();
  f.report.Template.FileName = f.dir / "files/relatorios/prontuario.rtm";
  const std::string missing = ErrorOf([&] { f.report.Template.LoadFromFile(); });
  EXPECT_NE(missing.find(f.report.Template.FileName), std::string::npos) << missing;
  EXPECT_NE(missing.find("não encontrado"), std::string::npos) << missing;
  const std::string bad = f.dir / "ruim.rtm";
  {
    report::AtomicFile file(bad);
    file.Write("report-layout version=1\nreport name=x\n");
    file.Commit();
  }
  f.report.Template.FileName = bad;
  const std::string broken = ErrorOf([&] { f.report.Template.LoadFromFile(); });
  EXPECT_NE(broken.find(bad + ", linha 2:"), std::string::npos) << broken;
  // The layout is unchanged after the failed parse.
  EXPECT_TRUE(f.report.layout() == before);
  f.report.Template.FileName.clear();
  EXPECT_FALSE(ErrorOf([&] { f.report.Template.LoadFromFile(); }).empty());
}

// Saving stores the current output settings with the layout. A report built from an empty layout
// therefore picks up the fixture's pdf device, print-to-file flag and file name when it loads the
// file.
TEST(ReportComponent, SaveToFileKeepsTheCurrentOutputSettings) {
  Fixture f;
  f.report.Template.FileName = f.dir / "salvo.rtm";
  f.report.Template.SaveToFile();
  report::Report other(report::Layout{});
  other.Template.FileName = f.report.Template.FileName;
  other.Template.LoadFromFile();
  EXPECT_EQ(other.DeviceType, "pdf");
  EXPECT_TRUE(other.AllowPrintToFile);
  EXPECT_EQ(other.TextFileName, f.pdf);
  EXPECT_TRUE(other.layout().bands == printing::RecordSheetLayout().bands);
}

TEST(ReportComponent, PipelineMustBeTheOneTheLayoutNames) {
  Fixture f;
  // The layout names its pipeline PipeReport. A pipeline with any other name is refused, and the
  // message names both.
  report::MemoryPipeline wrong("OutroPipe", {report_test::FullRecord()});
  f.report.SetDataPipeline(&wrong);
  const std::string error = ErrorOf([&] { f.report.PrintReport(); });
  EXPECT_NE(error.find("PipeReport"), std::string::npos) << error;
  EXPECT_NE(error.find("OutroPipe"), std::string::npos) << error;
}

TEST(ReportComponent, EmptyPipelineIsAnError) {
  Fixture f;
  // A pipeline with no records raises "Não há dados" and leaves no PDF behind.
  report::MemoryPipeline none("PipeReport", {});
  f.report.SetDataPipeline(&none);
  EXPECT_NE(ErrorOf([&] { f.report.PrintReport(); }).find("Não há dados"), std::string::npos);
  EXPECT_FALSE(fs::exists(f.pdf));
}

// With CloseDataSource set, the pipeline is closed after every print, whether it succeeds or
// fails, and the next print opens it again. Without the flag it stays open.
TEST(ReportComponent, CloseDataSourceClosesThePipelineAfterPrintingAndAfterAFailure) {
  Fixture f;
  f.data.CloseDataSource = true;
  f.report.PrintReport();
  EXPECT_FALSE(f.data.IsOpen());
  f.report.PrintReport();  // opens it again
  EXPECT_EQ(f.data.OpenCount(), 2);
  EXPECT_FALSE(f.data.IsOpen());

  auto record = report_test::FullRecord();
  record.erase("CONJUGE");  // a column the statement lacks
  report::MemoryPipeline lacking("PipeReport", {record});
  lacking.CloseDataSource = true;
  f.report.SetDataPipeline(&lacking);
  // The error names the missing column, and the pipeline is still closed afterwards.
  EXPECT_NE(ErrorOf([&] { f.report.PrintReport(); }).find("CONJUGE"), std::string::npos);
  EXPECT_FALSE(lacking.IsOpen());

  // CloseDataSource is not set here, so the pipeline stays open after printing.
  report::MemoryPipeline kept("PipeReport", {report_test::FullRecord()});
  f.report.SetDataPipeline(&kept);
  f.report.PrintReport();
  EXPECT_TRUE(kept.IsOpen());
}

// A failed print must keep the earlier PDF byte for byte and leave no other entry in the folder.
TEST(ReportComponent, AFailureLeavesThePreviousFileWholeAndNoTemporaryFile) {
  Fixture f;
  f.report.PrintReport();
  const std::string before = report::ReadWholeFile(f.pdf);
  auto record = report_test::FullRecord();
  record.erase("NOME");
  report::MemoryPipeline lacking("PipeReport", {record});
  f.report.SetDataPipeline(&lacking);
  EXPECT_FALSE(ErrorOf([&] { f.report.PrintReport(); }).empty());
  EXPECT_EQ(report::ReadWholeFile(f.pdf), before);
  EXPECT_EQ(report_test::ListFolder(f.dir.path()), std::vector<std::string>{"consulta-7.pdf"});
}

TEST(ReportComponent, MissingFolderIsNamed) {
  Fixture f;
  // wwwroot/pdf does not exist under the temporary folder, and the error must include that
  // folder's path.
  f.report.TextFileName = f.dir / "wwwroot/pdf/consulta-7.pdf";
  const std::string error = ErrorOf([&] { f.report.PrintReport(); });
  EXPECT_NE(error.find(f.dir / "wwwroot/pdf"), std::string::npos) << error;
}

// Two writers each print the same target 15 times while a reader keeps reading it. Every
// successful read must start with %PDF- and have %%EOF within its last 8 bytes.
TEST(ReportComponent, ReadersNeverSeeAHalfWrittenFile) {
  report_test::TempDir dir;
  const std::string target = dir / "consulta-9.pdf";
  std::atomic<bool> done{false};
  std::atomic<int> bad{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string bytes;
      int err = 0;
      // Failed reads are skipped and not counted, such as reads before the first print creates the
      // file.
      if (!report::TryReadWholeFile(target, &bytes, &err)) continue;
      ++reads;
      if (bytes.rfind("%PDF-", 0) != 0 ||
          bytes.find("%%EOF", bytes.size() - 8) == std::string::npos)
        ++bad;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([&] {
      report::MemoryPipeline data("PipeReport", {report_test::FullRecord()});
      report::Report r(printing::RecordSheetLayout());
      r.SetDataPipeline(&data);
      r.DeviceType = "pdf";
      r.AllowPrintToFile = true;
      r.TextFileName = target;
      for (int i = 0; i < 15; ++i) r.PrintReport();
    });
  }
  for (auto& t : writers) t.join();
  // Set only after both writers have joined, so the reader keeps checking until after the last
  // write.
  done = true;
  reader.join();
  // Without this, a reader that never saw the file would pass the bad-read check with zero reads.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(bad.load(), 0);
  // Only the finished file remains, with no temporary left by either writer.
  EXPECT_EQ(report_test::ListFolder(dir.path()), std::vector<std::string>{"consulta-9.pdf"});
}

}  // namespace
