#include "pages/registry/registry_rows.h"

#include "rtl/strings.h"
#include "web/page/escape.h"

namespace registry {

std::string PatientRow(int codpaciente, std::string_view nome, std::string_view fone,
                       std::string_view cidade, std::string_view conv) {
  const std::string cod = std::to_string(codpaciente);
  std::string row;
  row.reserve(260 + nome.size() + fone.size() + cidade.size() + conv.size());
  row += "<tr class=\"gradeX\">";
  row += "<td class=\"text-right\" >";
  row += cod;
  row += " </td>";
  row += "<td  >";
  web::AppendHtmlEscaped(row, nome);
  row += " </td>";
  row += "<td >";
  web::AppendHtmlEscaped(row, fone);
  row += " </td>";
  row += "<td >";
  web::AppendHtmlEscaped(row, cidade);
  row += " </td>";
  row += "<td >";
  web::AppendHtmlEscaped(row, conv);
  row += " </td>";
  row += "<td class=\"text-center\">";
  row += "<button type=\"button\" class=\"btn btn-info btn-sm\" onclick=\"return setaPaciente(";
  row += cod;
  row += ", 'alterar')\"><i class=\"fa fa-edit\"></i></button>";
  row += "</td>";
  row += "</tr>";
  row += "\r\n";
  return row;
}

std::string DoctorRow(int codmedico, std::string_view nome, std::string_view fone,
                      std::string_view valor) {
  const std::string cod = std::to_string(codmedico);
  std::string row;
  row += "<tr class=\"gradeX\">";
  row += "<td class=\"text-right\" >";
  row += cod;
  row += " </td>";
  row += "<td  >";
  web::AppendHtmlEscaped(row, nome);
  row += " </td>";
  row += "<td >";
  web::AppendHtmlEscaped(row, fone);
  row += " </td>";
  row += "<td class=\"text-right\" >";
  web::AppendHtmlEscaped(row, valor);
  row += " </td>";
  row += "<td class=\"text-center\">";
  row += "<button type=\"button\" class=\"btn btn-info btn-sm\" onclick=\"return setaMedico(";
  row += cod;
  row += ", 'alterar')\"><i class=\"fa fa-edit\"></i></button>";
  row += "</td>";
  row += "</tr>";
  row += "\r\n";
  return row;
}

std::string DaySlotRow(std::string_view hora, std::string_view nome, std::string_view fone,
                       std::string_view tipo, std::string_view convenio, int codhoraagendamento,
                       std::string_view more_actions) {
  const std::string cod = std::to_string(codhoraagendamento);
  std::string row;
  row += "<tr class=\"gradeX\">";
  row += "<td class=\"text-right\" >";
  web::AppendHtmlEscaped(row, hora);
  row += " </td>";
  row += "<td class=\"text-right\" >";
  web::AppendHtmlEscaped(row, nome);
  row += " </td>";
  row += "<td class=\"text-right\" >";
  web::AppendHtmlEscaped(row, fone);
  row += " </td>";
  row += "<td class=\"text-right\" >";
  web::AppendHtmlEscaped(row, tipo);
  row += " </td>";
  row += "<td class=\"text-right\" >";
  web::AppendHtmlEscaped(row, convenio);
  row += " </td>";
  row += "<td>";
  row +=
      "<button type=\"button\" data-toggle=\"modal\" data-target=\"#cadagenda\" "
      "class=\"btn btn-info btn-sm\" onclick=\"return setaProd(";
  row += cod;
  row += ", 'alterar')\"><i class=\"fa fa-plus\"></i></button>";
  row += "&nbsp;<button type=\"button\" class=\"btn btn-danger btn-sm\" onclick=\"return setaProd(";
  row += cod;
  row += ", 'alterar')\"><i class=\"fa fa-trash-o\"></i></button>";
  row += more_actions;
  row += "</td>";
  row += "</tr>";
  row += "\r\n";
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
