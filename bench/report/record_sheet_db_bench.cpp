// report_db_bench [iterations]
//
// Times one record sheet from the statement to the renamed PDF file, as the
// print handler makes it: the record-sheet statement on QRelMaster of a
// session connected to a fresh embedded database, the template file loaded,
// the report printed. Target: <= 20 ms median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/UserSessionUnit.h"
#include "printing/record_sheet.h"
#include "printing_layout/record_sheet_layout.h"
#include "report/layout_file.h"
#include "test_database.h"

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
  testdb::TestDatabase database;
  TIWUserSession session(database.Path(), database.User(), database.Password());
  const std::string app = database.Folder() + "/app";
  const auto paths = printing::RecordSheetPaths(app, 1);
  std::filesystem::create_directories(paths.pdf_folder);
  std::filesystem::create_directories(std::filesystem::path(paths.template_file).parent_path());
  report::WriteLayoutFile(printing::RecordSheetLayout(), paths.template_file);

  printing::ProduceRecordSheet(session, 1, paths.template_file, paths.pdf_file);  // warm-up
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    printing::ProduceRecordSheet(session, 1, paths.template_file, paths.pdf_file);
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf(
      "record sheet, statement to renamed file (embedded Firebird): median %.2f ms  p90 %.2f ms  "
      "(%d runs)\n",
      median, ms[static_cast<size_t>(0.9 * (ms.size() - 1))], n);
  std::printf("target <= 20 ms: %s\n", median <= 20 ? "met" : "MISSED");
  return 0;
}
