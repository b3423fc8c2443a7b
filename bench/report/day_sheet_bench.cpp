// day_sheet_bench [iterations]
//
// Times the day sheet of 3 doctors x 40 appointments as the day list's
// BTNFOLHADIA makes it: the template file loaded, the day's statement on a
// real embedded database (the fixture database of tests/db), the records
// built, the pages drawn and the PDF renamed into place. The floor, measured
// in the same run and interleaved with it, is a bare cairo document with the
// same rows of texts drawn straight from memory (no layout, no database, no
// rename). Prints the medians and their ratio; target: <= 30 ms.
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/UserSessionUnit.h"
#include "printing/day_sheet.h"
#include "printing_layout/day_sheet_layout.h"
#include "report/cairo_handles.h"
#include "report/layout_file.h"
#include "report/page_renderer.h"
#include "test_database.h"
#include "../timing.h"

namespace {

constexpr int kDoctors = 3;
constexpr int kPerDoctor = 40;

// Three doctors with 40 booked times each on 14/12/2026, 10 minutes apart.
std::vector<std::string> DayOf120() {
  std::vector<std::string> sql;
  for (int d = 1; d <= kDoctors; ++d) {
    sql.push_back("INSERT INTO MEDICOS (CODMEDICO, NOME, TEMPOMEDIO) VALUES (" +
                  std::to_string(10 + d) + ", 'DR. MÉDICO DE TESTE " + std::to_string(d) +
                  "', 10)");
    sql.push_back("INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (" +
                  std::to_string(100 + d) + ", " + std::to_string(10 + d) + ", '2026-12-14')");
  }
  sql.push_back(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D INTEGER; BEGIN "
      "WHILE (I < 120) DO BEGIN "
      "  D = MOD(I, 3) + 1; "
      "  INSERT INTO PACIENTES (CODPACIENTE, CODCONVENIO, NOME, FONE, CELULAR, DATANASC) VALUES "
      "    (1000 + :I, 1, 'PACIENTE DE NOME BEM COMPRIDO NÚMERO ' || :I, '(11) 3333-4444', "
      "     '(11) 95667-1063', DATEADD(-(20 + MOD(:I, 50)) YEAR TO DATE '2026-12-14')); "
      "  INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, "
      "    CODCONVENIO, CODTIPOATENDIMENTO, HORA, SITUACAO) VALUES (1000 + :I, 100 + :D, 1000 + "
      ":I, "
      "    1, 1, DATEADD((:I / 3) * 10 MINUTE TO TIME '07:00'), 'MC'); "
      "  I = I + 1; "
      "END END");
  return sql;
}

cairo_status_t WriteFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

// The floor: the same 120 rows of 8 texts (and a heading per doctor) drawn
// with pango into a landscape A4 PDF, 36 rows a page.
void BareDocument(const std::vector<std::vector<std::string>>& rows, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  report::CairoSurface surface(cairo_pdf_surface_create_for_stream(WriteFile, f, 841.89, 595.276));
  report::Cairo cr(cairo_create(surface.get()));
  report::PangoContextPtr ctx(pango_cairo_create_context(cr.get()));
  pango_cairo_context_set_resolution(ctx.get(), 72);
  report::PangoLayoutPtr pl(pango_layout_new(ctx.get()));
  report::FontDescription regular(pango_font_description_from_string("Arial 8"));
  pango_layout_set_font_description(pl.get(), regular.get());
  const double columns[] = {0, 12, 71, 81, 128, 157, 186, 209};
  int line = 0;
  for (const auto& row : rows) {
    if (line == 36) {
      cairo_show_page(cr.get());
      line = 0;
    }
    for (size_t c = 0; c < row.size() && c < 8; ++c) {
      pango_layout_set_text(pl.get(), row[c].data(), static_cast<int>(row[c].size()));
      cairo_move_to(cr.get(), report::MmToPt(10 + columns[c]), report::MmToPt(30 + line * 4.8));
      pango_cairo_show_layout(cr.get(), pl.get());
    }
    ++line;
  }
  cairo_show_page(cr.get());
  cr.reset();
  cairo_surface_finish(surface.get());
  std::fclose(f);
}

using bench::Median;
using bench::Pct;
using bench::Time;


}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(5, std::atoi(argv[1])) : 100;
  testdb::TestDatabase database;
  for (const std::string& sql : DayOf120()) database.Exec(sql);
  TIWUserSession session(database.Path(), database.User(), database.Password());

  char tmpl[] = "/tmp/day-sheet-bench-XXXXXX";
  const std::string app = mkdtemp(tmpl);
  std::filesystem::create_directories(app + "/files/relatorios");
  std::filesystem::create_directories(app + "/wwwroot/pdf");
  report::WriteLayoutFile(printing::DaySheetLayout(), app + "/files/relatorios/agendadia.rtm");
  const auto request = printing::DaySheetRequestFrom("14/12/2026", std::nullopt);
  const auto files = printing::DaySheetPaths(app, *request);

  // The floor's rows, from the same records.
  std::vector<std::vector<std::string>> rows;
  for (const auto& r : printing::DaySheetRecords(session, *request)) {
    std::vector<std::string> row;
    for (const char* field :
         {"HORA", "PACIENTE", "IDADE", "FONE", "CONVENIO", "TIPO", "ESTADO", "OBS"})
      row.push_back(std::get<std::string>(r.at(field)));
    rows.push_back(std::move(row));
  }
  if (rows.size() != kDoctors * kPerDoctor) {
    std::fprintf(stderr, "expected %d rows, got %zu\n", kDoctors * kPerDoctor, rows.size());
    return 1;
  }
  const std::string bare_path = app + "/bare.pdf";

  // Warm up fonts, caches and the statement once, as a running server has them.
  printing::ProduceDaySheet(session, *request, files.template_file, files.pdf_file);
  BareDocument(rows, bare_path);

  std::vector<double> sheet, bare;
  for (int round = 0; round < 5; ++round) {
    auto s = Time(n / 5, [&] {
      printing::ProduceDaySheet(session, *request, files.template_file, files.pdf_file);
    });
    auto b = Time(n / 5, [&] { BareDocument(rows, bare_path); });
    sheet.insert(sheet.end(), s.begin(), s.end());
    bare.insert(bare.end(), b.begin(), b.end());
  }
  const double ratio = Median(sheet) / Median(bare);
  std::printf(
      "day sheet, 3 doctors x 40 appointments, database to renamed file: median %.2f ms  "
      "p90 %.2f ms  (%zu runs, %zu bytes)\n",
      Median(sheet), Pct(sheet, 0.9), sheet.size(),
      static_cast<size_t>(std::filesystem::file_size(files.pdf_file)));
  std::printf("bare cairo document, same rows of texts: median %.2f ms  p90 %.2f ms\n",
              Median(bare), Pct(bare, 0.9));
  std::printf("ratio %.2f  (target <= 30 ms: %s)\n", ratio, Median(sheet) <= 30 ? "met" : "MISSED");
  std::filesystem::remove_all(app);
  return 0;
}
