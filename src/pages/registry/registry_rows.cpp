#include "pages/registry/registry_rows.h"

#include "data/state_words.h"
#include "rtl/strings.h"
#include "web/common/escape.h"

namespace registry {

namespace {

// "<td{attributes} >" + the text, escaped + " </td>": a cell of the lists.
void AppendCell(std::string& row, std::string_view attributes, std::string_view text) {
  row += "<td";
  row += attributes;
  row += " >";
  web::AppendHtmlEscaped(row, text);
  row += " </td>";
}

// A button calling function(code, 'alterar') when clicked, showing the
// Font Awesome icon named; attributes go before its onclick.
void AppendAlterarButton(std::string& row, std::string_view attributes, std::string_view function,
                         const std::string& cod, std::string_view icon) {
  row += "<button type=\"button\" ";
  row += attributes;
  row += " onclick=\"return ";
  row += function;
  row += "(";
  row += cod;
  row += ", 'alterar')\"><i class=\"fa fa-";
  row += icon;
  row += "\"></i></button>";
}

// The last cell's end and the row's end.
void AppendRowEnd(std::string& row) {
  row += "</td>";
  row += "</tr>";
  row += "\r\n";
}

// The last cell of a patient or doctor row: the edit button calling
// function(code, 'alterar'); then the row's end.
void AppendEditButtonAndEnd(std::string& row, std::string_view function, const std::string& cod) {
  row += "<td class=\"text-center\">";
  AppendAlterarButton(row, "class=\"btn btn-info btn-sm\"", function, cod, "edit");
  AppendRowEnd(row);
}

// The row's start and its code cell.
std::string RowWithCode(const std::string& cod, std::size_t reserve) {
  std::string row;
  row.reserve(reserve);
  row += "<tr class=\"gradeX\">";
  row += "<td class=\"text-right\" >";
  row += cod;
  row += " </td>";
  return row;
}

}  // namespace

std::string PatientRow(int codpaciente, std::string_view nome, std::string_view fone,
                       std::string_view cidade, std::string_view conv) {
  const std::string cod = std::to_string(codpaciente);
  std::string row = RowWithCode(cod, 260 + nome.size() + fone.size() + cidade.size() + conv.size());
  AppendCell(row, " ", nome);
  AppendCell(row, "", fone);
  AppendCell(row, "", cidade);
  AppendCell(row, "", conv);
  AppendEditButtonAndEnd(row, "setaPaciente", cod);
  return row;
}

std::string DoctorRow(int codmedico, std::string_view nome, std::string_view fone,
                      std::string_view valor) {
  const std::string cod = std::to_string(codmedico);
  std::string row = RowWithCode(cod, 220 + nome.size() + fone.size() + valor.size());
  AppendCell(row, " ", nome);
  AppendCell(row, "", fone);
  AppendCell(row, " class=\"text-right\"", valor);
  AppendEditButtonAndEnd(row, "setaMedico", cod);
  return row;
}

std::string DaySlotRow(std::string_view hora, std::string_view nome, std::string_view fone,
                       std::string_view tipo, std::string_view convenio, int codhoraagendamento,
                       std::string_view more_actions, const DaySlotLife* life) {
  const std::string cod = std::to_string(codhoraagendamento);
  std::string row;
  row += "<tr class=\"gradeX\">";
  for (std::string_view text : {hora, nome, fone, tipo, convenio})
    AppendCell(row, " class=\"text-right\"", text);
  if (life) {
    // The class only for the states the calendar colours (a stored text
    // never reaches an attribute).
    std::string state_class;
    if (data::IsAppointmentState(life->state))
      state_class = " class=\"estado-" + std::string(life->state) + "\"";
    AppendCell(row, state_class, life->state_label);
    AppendCell(row, " class=\"text-right\"", life->arrival);
    AppendCell(row, "", life->note);
  }
  row += "<td>";
  AppendAlterarButton(
      row, "data-toggle=\"modal\" data-target=\"#cadagenda\" class=\"btn btn-info btn-sm\"",
      "setaProd", cod, "plus");
  row += "&nbsp;";
  AppendAlterarButton(row, "class=\"btn btn-danger btn-sm\"", "setaProd", cod, "trash-o");
  row += more_actions;
  AppendRowEnd(row);
  return row;
}

std::string DayListTitle(std::string_view data, std::string_view medico) {
  std::string title = "Agenda ";
  title += data;
  title += " - ";
  title += medico;
  return title;
}

std::string SearchPattern(std::string_view typed) {
  std::string pattern = "%";
  pattern += rtl::UpperAscii(typed);
  pattern += "%";
  return pattern;
}

}  // namespace registry
