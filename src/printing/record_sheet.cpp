/*
 * Parses slot codes from outside text, derives the record sheet's file paths and PDF title, and
 * produces the sheet. ProduceRecordSheet opens the record-sheet statement on the session's
 * QRelMaster and reads the patient's name from its row. It then prints the session's Report into
 * the PDF file.
 */
#include "printing/record_sheet.h"

#include <charconv>

#include "data/UserSessionUnit.h"
#include "printing_layout/record_sheet_layout.h"
#include "report/report.h"

namespace printing {

std::optional<int> SlotCodeFromText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t start = 0;
  if (text[0] == '+' || text[0] == '-') start = 1;
  if (start == text.size()) return std::nullopt;
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  int value = 0;
  // std::from_chars takes a leading minus but not a plus, so only '+' is skipped: "+14" gives 14,
  // "-3" gives -3, and a value past int's range gives an error and nothing.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

SheetPaths RecordSheetPaths(const std::string& app_folder, int slot) {
  std::string app = app_folder;
  while (app.size() > 1 && app.back() == '/') app.pop_back();
  SheetPaths p;
  p.pdf_folder = app + "/wwwroot/pdf";
  p.template_file = app + "/files/relatorios/prontuario.rtm";
  p.pdf_name = std::string("/pdf/") + kRecordSheetNamePrefix + std::to_string(slot) + ".pdf";
  p.pdf_file = app + "/wwwroot" + p.pdf_name;
  return p;
}

std::string RecordSheetTitle(const std::string& patient) {
  return patient.empty() ? std::string(kRecordSheetTitle)
                         : std::string(kRecordSheetTitle) + " - " + patient;
}

bool OpenRecordSheetQuery(TIWUserSession& session, int slot) {
  db::TIBQuery& q = session.QRelMaster;
  // The query is closed and its text cleared first, because QRelMaster belongs to the session and
  // may still hold another statement.
  q.Close();
  q.SQL.Clear();
  for (const std::string& line : RecordSheetStatement()) q.SQL.Add(line);
  q.ParamByName(kSlotParameter).SetAsInteger(slot);
  q.Open();
  return !q.IsEmpty();
}

SheetOutcome ProduceRecordSheet(TIWUserSession& session, int slot, const std::string& template_file,
                                const std::string& pdf_file) {
  if (!OpenRecordSheetQuery(session, slot)) return SheetOutcome::kNoSuchSlot;

  report::Report& sheet = session.Report;
  sheet.Template.FileName = template_file;
  sheet.Template.LoadFromFile();  // a missing or broken template is not a PrintFailed
  // The PDF's title (what the viewer's tab shows) names the sheet and its
  // patient instead of the template's generic document name.
  report::Layout layout = sheet.layout();
  layout.printer.document_name = RecordSheetTitle(session.QRelMaster.FieldByName("NOME").AsString());
  sheet.SetLayout(std::move(layout));

  sheet.DeviceType = "pdf";
  sheet.AllowPrintToFile = true;
  sheet.ShowPrintDialog = false;
  sheet.TextFileName = pdf_file;
  // Only errors raised while the report prints become PrintFailed; errors from loading the
  // template above pass through unchanged.
  try {
    sheet.PrintToDevices();
    sheet.PrintReport();
  } catch (const std::exception& e) {
    throw PrintFailed(e.what());
  }
  return SheetOutcome::kWritten;
}

}  // namespace printing
