/*
 * Builds the day sheet of one day's appointments, for one doctor or for all, as a PDF. A request
 * comes from a typed date or from the printing program's arguments; from it come the template and
 * PDF paths under the application folder. DaySheetRecords turns each booked time into one
 * memory-pipeline record through its own queries on the session's Db and TsPadrao. ProduceDaySheet
 * reads the layout first, then those records, then prints into the given file.
 */
#include "printing/day_sheet.h"

#include <utility>

#include "data/day_appointments.h"
#include "data/UserSessionUnit.h"
#include "db/dataset.h"
#include "printing/record_sheet.h"
#include "printing_layout/day_sheet_layout.h"
#include "report/layout_file.h"
#include "report/report.h"

namespace printing {
namespace {

// Whole years from the birth date to the day of the sheet.
std::string AgeOn(rtl::TDateTime birth, rtl::TDateTime day) {
  int by, bm, bd, y, m, d;
  rtl::DecodeDate(birth, by, bm, bd);
  rtl::DecodeDate(day, y, m, d);
  // One year less while the birthday is still ahead: born on the 15th of August, a sheet on the
  // 14th of August forty years later gives 40 - 1 = 39.
  int age = y - by - ((m < bm || (m == bm && d < bd)) ? 1 : 0);
  // A birth date after the sheet's day gives an empty age, not a negative one.
  return age < 0 ? std::string() : std::to_string(age);
}

std::string Phones(std::string fone, const std::string& celular) {
  if (fone.empty()) return celular;
  // The same number in both fields prints once; two different ones print as "fone / celular".
  if (celular.empty() || celular == fone) return fone;
  return fone + " / " + celular;
}

std::string DoctorName(TIWUserSession& session, int code) {
  db::TIBQuery q("QFolhaMedico");
  q.SetDatabase(&session.Db);
  q.SetTransaction(&session.TsPadrao);
  q.SQL.Add("SELECT NOME FROM MEDICOS WHERE CODMEDICO = :CODMEDICO");
  q.ParamByName("CODMEDICO").SetAsInteger(code);
  q.Open();
  // DaySheetRecords calls this before opening the appointments, so an unknown doctor stops the
  // sheet before the day is read.
  if (q.IsEmpty()) throw DaySheetRefused("O médico escolhido não existe mais. Escolha outro.");
  return q.FieldByName("NOME").AsString();
}

}  // namespace

std::optional<DaySheetRequest> DaySheetRequestFrom(std::string_view day,
                                                   std::optional<int> doctor) {
  rtl::TDateTime d = 0;
  // Exactly ten characters are required, so only the full dd/mm/yyyy form passes; DateOf then
  // drops any time of day.
  if (day.size() != 10 || !rtl::TryStrToDate(day, d)) return std::nullopt;
  return DaySheetRequest{rtl::DateOf(d), doctor};
}

std::vector<std::string> DaySheetProgramArguments(const DaySheetRequest& request) {
  return {kDaySheetOption, rtl::DateToStr(request.day),
          request.doctor ? std::to_string(*request.doctor) : std::string("todos")};
}

std::optional<DaySheetRequest> DaySheetRequestFromArguments(std::string_view day,
                                                            std::string_view doctor) {
  std::optional<int> code;
  if (doctor != "todos") {
    code = SlotCodeFromText(doctor);
    // Zero or negative codes are refused like text that is no number.
    if (!code || *code <= 0) return std::nullopt;
  }
  return DaySheetRequestFrom(day, code);
}

DaySheetFiles DaySheetPaths(const std::string& app_folder, const DaySheetRequest& request) {
  std::string app = app_folder;
  while (app.size() > 1 && app.back() == '/') app.pop_back();
  DaySheetFiles p;
  p.pdf_folder = app + "/wwwroot/pdf";
  p.template_file = app + "/files/relatorios/agendadia.rtm";
  // The name depends only on the day and doctor, so printing the same request again replaces the
  // earlier file.
  p.pdf_name = std::string("/pdf/") + kDaySheetNamePrefix +
               rtl::FormatDateTime("yyyy-mm-dd", request.day) + "-" +
               (request.doctor ? std::to_string(*request.doctor) : std::string("todos")) + ".pdf";
  p.pdf_file = app + "/wwwroot" + p.pdf_name;
  return p;
}

std::vector<report::MemoryPipeline::Record> DaySheetRecords(TIWUserSession& session,
                                                            const DaySheetRequest& request) {
  const std::string doctor_name =
      request.doctor ? DoctorName(session, *request.doctor) : std::string();

  using report::MemoryPipeline;
  const std::string clinica = session.QEmpresaNOMEFANTAZIA.AsString();
  std::string titulo =
      "Agenda do dia " + rtl::DateToStr(request.day) + " (" + rtl::LongDayName(request.day) + ")";
  titulo += request.doctor ? " - " + doctor_name : std::string(" - todos os médicos");
  const std::string impresso =
      "Impresso em " + rtl::FormatDateTime("dd/mm/yyyy 'às' hh:nn", rtl::Now());

  db::TIBQuery q("QFolhaDia");
  q.SetDatabase(&session.Db);
  q.SetTransaction(&session.TsPadrao);
  data::OpenDayAppointments(q, request.day, request.doctor);

  std::vector<MemoryPipeline::Record> records;
  auto record = [&](std::string medico) {
    MemoryPipeline::Record r;
    // Every column starts empty, so the layout finds each of its fields in every record; the
    // heading texts repeat in each record.
    for (const std::string& column : DaySheetColumns()) r[column] = std::string();
    r["CLINICA"] = clinica;
    r["TITULO"] = titulo;
    r["MEDICO"] = std::move(medico);
    r["IMPRESSO"] = impresso;
    return r;
  };
  db::TField& medico = q.FieldByName("MEDICO");
  db::TField& nascimento = q.FieldByName("DATANASC");
  db::TField& celular = q.FieldByName("CELULAR");
  for (q.First(); !q.Eof(); q.Next()) {
    const data::DaySlot slot = data::ReadDaySlot(q);
    std::string name = medico.AsString();
    // A row without a doctor's name still shows the doctor's code.
    if (name.empty()) name = "Médico " + q.FieldByName("CODMEDICO").AsString();
    MemoryPipeline::Record r = record(std::move(name));
    // A slot without a time prints as "00:00".
    r["HORA"] = rtl::FormatDateTime("hh:nn", slot.time.value_or(0));
    r["PACIENTE"] = slot.name;
    r["IDADE"] = nascimento.IsNull() ? std::string() : AgeOn(nascimento.AsDateTime(), request.day);
    r["FONE"] = Phones(slot.phone, celular.AsString());
    r["CONVENIO"] = slot.plan;
    r["TIPO"] = slot.kind;
    r["ESTADO"] = data::StateLabel(slot.state);
    r["OBS"] = slot.note;
    records.push_back(std::move(r));
  }
  if (records.empty()) {
    // An empty day still gives one record, carrying only the heading and the message.
    MemoryPipeline::Record r = record(request.doctor ? doctor_name : "Todos os médicos");
    r["PACIENTE"] = std::string("Nenhuma consulta marcada neste dia.");
    records.push_back(std::move(r));
  }
  return records;
}

void ProduceDaySheet(TIWUserSession& session, const DaySheetRequest& request,
                     const std::string& template_file, const std::string& pdf_file) {
  // The layout first: a missing template stops before the database is read.
  report::Report sheet(report::ReadLayoutFile(template_file));
  // The records are read after the layout, and rows must stay alive until PrintReport returns,
  // since the sheet keeps only a pointer to it.
  report::MemoryPipeline rows(kDaySheetPipeline, DaySheetRecords(session, request));
  sheet.SetDataPipeline(&rows);
  sheet.DeviceType = "pdf";
  sheet.AllowPrintToFile = true;
  sheet.ShowPrintDialog = false;
  sheet.TextFileName = pdf_file;
  sheet.PrintReport();
}

}  // namespace printing
