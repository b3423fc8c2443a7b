// record-sheet-assets layout <out.rtm> | day-layout <out.rtm> | not-found <out.pdf> |
//                     sample <out.pdf>
//
// Writes the files the application ships for printing: the record sheet's
// layout file (files/relatorios/prontuario.rtm, the built-in layout written
// by the report engine), the day sheet's (files/relatorios/agendadia.rtm)
// and the "record sheet not available" page (wwwroot/pdf/404.pdf); "sample"
// prints the built-in sheet with made-up data, to look at. Run by hand (or
// through the target record-sheet-assets-update) when the layout changes.
#include <cstdio>
#include <cstring>
#include <exception>

#include "printing_layout/day_sheet_layout.h"
#include "printing_layout/not_found_sheet.h"
#include "printing_layout/record_sheet_layout.h"
#include "report/layout_file.h"
#include "report/memory_pipeline.h"
#include "report/pdf_device.h"
#include "report/report.h"

namespace {

void PrintSample(const char* path) {
  report::MemoryPipeline data(printing::kRecordSheetPipeline,
                              {{{"NOME", std::string("Maria Aparecida dos Santos Oliveira")},
                                {"PRONTUARIO", std::int64_t{10234}},
                                {"IDADE", std::int64_t{47}},
                                {"DATA", report::Date{2024, 3, 7}},
                                {"HORA", report::Time{8, 5, 0}},
                                {"CONVENIO", std::string("Unimed")},
                                {"PROFISSAO", std::string("Professora")},
                                {"NATURALIDADE", std::string("Belo Horizonte")},
                                {"DATANASC", report::Date{1976, 11, 2}},
                                {"SEXO", std::string("F")},
                                {"CIDADE", std::string("Contagem")},
                                {"UF", std::string("MG")},
                                {"CEP", std::string("32017-090")},
                                {"FONE", std::string("(31) 3391-2020")},
                                {"CELULAR", std::string("(31) 99876-5432")},
                                {"EMAIL", std::string("maria.oliveira@example.com.br")},
                                {"INDICADOPOR", std::string("Dr. Paulo Mendes")},
                                {"ACOMPANHANTE", std::string("José Carlos Oliveira")},
                                {"PAI", std::string("Antônio Ferreira dos Santos")},
                                {"MAE", std::string("Luzia Aparecida dos Santos")},
                                {"CONJUGE", std::string("José Carlos Oliveira")}}});
  report::Report r(printing::RecordSheetLayout());
  r.SetDataPipeline(&data);
  r.DeviceType = "PDF";
  r.AllowPrintToFile = true;
  r.TextFileName = path;
  r.PrintReport();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 ||
      (std::strcmp(argv[1], "layout") != 0 && std::strcmp(argv[1], "day-layout") != 0 &&
       std::strcmp(argv[1], "not-found") != 0 && std::strcmp(argv[1], "sample") != 0)) {
    std::fprintf(
        stderr,
        "uso: %s layout <prontuario.rtm> | day-layout <agendadia.rtm> | not-found <404.pdf> "
        "| sample <ficha.pdf>\n",
        argv[0]);
    return 2;
  }
  try {
    if (std::strcmp(argv[1], "layout") == 0) {
      report::WriteLayoutFile(printing::RecordSheetLayout(), argv[2]);
    } else if (std::strcmp(argv[1], "day-layout") == 0) {
      report::WriteLayoutFile(printing::DaySheetLayout(), argv[2]);
    } else if (std::strcmp(argv[1], "not-found") == 0) {
      report::PrintPdf(printing::NotFoundLayout(), nullptr, argv[2]);
    } else {
      PrintSample(argv[2]);
    }
    std::printf("gravado: %s\n", argv[2]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
