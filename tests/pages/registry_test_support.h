// What the registry page tests share: a session on a fresh test database (the
// small fixture plus the rows below), on the agenda page as its main page,
// with the registry pages' templates in its application folder, driven
// through the framework's own request handling like a browser: GET "/",
// POST "/$/submit" and "/$/async" for whichever page is active.
//
// Extra rows (kRegistryRows):
//   PACIENTES 4 "<script>alert(1)</script>" (city 99 without row, plan 1, phone),
//     5 "JOSE   TRES ESPACOS" (three blanks; city 1, plan 3), 6 "Maria Mistura"
//     (city 2, no plan), 7 "JOSE DOIS  ESPACOS"; GEN_PACIENTES at 7
//   MEDICOS 3 "DR. SEM VALOR" (no fee), 4 "DR. O'NEIL <b>" (0,05); GEN_MEDICOS_ID at 4
//   Today's day agenda 10 of doctor 1 with slots 10 (14:30, MARIA D'AVILA,
//     CONSULTA, UNIMED), 11 (08:05, ANA SOUZA, RETORNO, AMIL), 12 (10:00, free)
//     and 13 (JOÃO DA SILVA, no time); generators at 10 and 13.
//
// One session per test, used on the test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "agenda_test_support.h"
#include "rtl/datetime.h"

namespace registry_test {

using agenda_test::AsyncReply;
using agenda_test::Json;

inline const std::vector<std::string>& RegistryRows() {
  static const std::vector<std::string> rows = {
      "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, CODCONVENIO, NOME, FONE) "
      "VALUES (4, 99, 1, '<script>alert(1)</script>', '(11) 1111-2222')",
      "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, CODCONVENIO, NOME) VALUES (5, 1, 3, 'JOSE   "
      "TRES ESPACOS')",
      "INSERT INTO PACIENTES (CODPACIENTE, CODCIDADE, NOME) VALUES (6, 2, 'Maria Mistura')",
      "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (7, 'JOSE DOIS  ESPACOS')",
      "SET GENERATOR GEN_PACIENTES TO 7",
      "INSERT INTO MEDICOS (CODMEDICO, NOME, FONE, VALORCONSULTA) VALUES (3, 'DR. SEM VALOR', "
      "'(11) 5555-0000', NULL)",
      "INSERT INTO MEDICOS (CODMEDICO, NOME, VALORCONSULTA) VALUES (4, 'DR. O''NEIL <b>', 0.05)",
      "SET GENERATOR GEN_MEDICOS_ID TO 4",
      "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (10, 1, CURRENT_DATE)",
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, CODCONVENIO, "
      "CODTIPOATENDIMENTO, HORA, SITUACAO) VALUES (10, 10, 1, 1, 1, '14:30', 'MC')",
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, CODCONVENIO, "
      "CODTIPOATENDIMENTO, HORA, SITUACAO) VALUES (11, 10, 3, 2, 2, '08:05', 'MC')",
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, HORA, SITUACAO) "
      "VALUES (12, 10, '10:00', 'MC')",
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, SITUACAO) "
      "VALUES (13, 10, 2, 'MC')",
      "SET GENERATOR GEN_AGENDAMENTO TO 10",
      "SET GENERATOR GEN_HORASAGENDAMENTO TO 13",
  };
  return rows;
}

inline std::vector<std::string> WithRegistryRows(const std::vector<std::string>& more) {
  std::vector<std::string> all = RegistryRows();
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Counts the occurrences of `needle`.
inline std::size_t Count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// The value attribute of the input with element id `id` ("" when absent),
// as the HTML has it (escaped).
inline std::string InputValue(const std::string& html, const std::string& id) {
  const std::size_t at = html.find(" id=\"" + id + "\"");
  if (at == std::string::npos) return "<absent>";
  const std::size_t end = html.find('>', at);
  const std::size_t v = html.find(" value=\"", at);
  if (v == std::string::npos || v > end) return "";
  const std::size_t start = v + 8;
  return html.substr(start, html.find('"', start) - start);
}

// The value of the selected option of the list `id` ("" when none).
inline std::string SelectedOption(const std::string& html, const std::string& id) {
  const std::size_t at = html.find(" id=\"" + id + "\"");
  if (at == std::string::npos) return "<absent>";
  const std::size_t end = html.find("</select>", at);
  const std::string select = html.substr(at, end - at);
  const std::size_t sel = select.find(" selected>");
  if (sel == std::string::npos) return "";
  const std::size_t open = select.rfind("<option value=\"", sel);
  const std::size_t start = open + 15;
  return select.substr(start, select.find('"', start) - start);
}

// A patient or doctor list row as the page writes it: the code's cell
// (ListRowStart), the other cells, then the edit button calling
// function(code, 'alterar') and the row's end (ListRowEnd).
inline const std::string kListRowStart = "<tr class=\"gradeX\"><td class=\"text-right\" >";
inline std::string ListRowEnd(const std::string& code, const std::string& function) {
  return "<td class=\"text-center\"><button type=\"button\" class=\"btn btn-info btn-sm\" "
         "onclick=\"return " +
         function + "(" + code +
         ", 'alterar')\"><i class=\"fa fa-edit\"></i></button></td></tr>\r\n";
}
inline std::string ListRow(const std::string& code, const std::string& cells,
                           const std::string& function) {
  return kListRowStart + code + " </td>" + cells + ListRowEnd(code, function);
}

// The text between <tbody> and </tbody> of the page's table.
inline std::string TableBody(const std::string& html) {
  const std::size_t open = html.find("<tbody>");
  const std::size_t close = html.find("</tbody>", open);
  if (open == std::string::npos || close == std::string::npos) return "<absent>";
  return html.substr(open + 7, close - open - 7);
}

// The rows of a table body ("<tr class="gradeX">...\r\n" each).
inline std::vector<std::string> Rows(const std::string& html) {
  std::vector<std::string> rows;
  const std::string body = TableBody(html);
  std::size_t pos = 0;
  while ((pos = body.find("<tr class=\"gradeX\">", pos)) != std::string::npos) {
    std::size_t end = body.find("</tr>\r\n", pos);
    rows.push_back(body.substr(pos, end + 7 - pos));
    pos = end;
  }
  return rows;
}

class RegistrySession {
 public:
  explicit RegistrySession(const std::vector<std::string>& more = {}, bool registryRows = true)
      : base_(testdb::Fixture::kSmall, registryRows ? WithRegistryRows(more) : more) {
    namespace fs = std::filesystem;
    for (const char* name : {"fpesqpacientes.html", "fcadpaciente.html", "fpesqmedicos.html",
                             "fpesqagenda.html", "fconf.html"}) {
      fs::copy_file(agenda_test::SourceRoot() / "Templates" / name,
                    base_.Folder() / "Templates" / name, fs::copy_options::overwrite_existing);
    }
    Get();  // the agenda page as the browser first sees it
  }

  testdb::TestDatabase& Database() { return base_.Database(); }
  web::TIWApplication& App() { return base_.App(); }
  TIWUserSession& Session() { return base_.Session(); }
  web::TIWAppForm* Active() { return App().ActiveForm(); }
  template <class T>
  T* ActiveAs() {
    return dynamic_cast<T*>(Active());
  }

  // GET "/": the active page in full; its load-time scripts in `init`.
  std::string Get(std::vector<std::string>* init = nullptr) {
    web::Request r;
    r.method = "GET";
    r.path = "/";
    web::Response response = App().Handle(r);
    EXPECT_EQ(response.status, 200) << response.body;
    if (init) *init = agenda_test::PageStart(response.body).Strings("init");
    return response.body;
  }

  // An ordinary submit of the active page clicking `control` (element id)
  // with `values`; then the page now active, rendered (its scripts in `init`).
  std::string Submit(const std::string& control,
                     const std::map<std::string, std::string>& values = {},
                     std::vector<std::string>* init = nullptr) {
    web::Request r;
    r.method = "POST";
    r.path = "/$/submit";
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = "IW_PAGE=" + std::to_string(Active()->SerialNumber()) +
             "&IW_TOKEN=" + Active()->Browser().Latest() + "&IW_ACTION=" + control;
    for (const auto& [id, value] : values)
      r.body += "&" + agenda_test::UrlEncode(id) + "=" + agenda_test::UrlEncode(value);
    web::Response response = App().Handle(r);
    EXPECT_EQ(response.status, 303) << response.body;
    return Get(init);
  }

  // An asynchronous event of the active page ("BTNX", "DoOnAsyncClick").
  AsyncReply Async(const std::string& control, const std::string& event,
                   const std::map<std::string, std::string>& values = {}) {
    web::Request r;
    r.method = "POST";
    r.path = "/$/async";
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = "IW_PAGE=" + std::to_string(Active()->SerialNumber()) +
             "&IW_TOKEN=" + Active()->Browser().Latest() + "&IW_EVENT=" + control + "." + event;
    for (const auto& [id, value] : values)
      r.body += "&" + agenda_test::UrlEncode(id) + "=" + agenda_test::UrlEncode(value);
    web::Response response = App().Handle(r);
    AsyncReply reply;
    reply.status = response.status;
    reply.json = agenda_test::ParseJson(response.body);
    reply.scripts = reply.json.Strings("scripts");
    if (const Json* alert = reply.json.Find("alert")) reply.alert = alert->text;
    return reply;
  }

 private:
  agenda_test::AgendaSession base_;
};

// The inner HTML that an asynchronous reply gives a control ("" when none).
inline std::string Inner(const AsyncReply& reply, const std::string& id) {
  if (const Json* updates = reply.json.Find("updates"))
    for (const Json& u : updates->items)
      if (const Json* i = u.Find("id"); i && i->text == id)
        if (const Json* v = u.Find("inner")) return v->text;
  return {};
}

// All load-time scripts joined, for searching.
inline std::string Joined(const std::vector<std::string>& scripts) {
  std::string all;
  for (const auto& s : scripts) all += s + "\n";
  return all;
}

// Today as the pages write it.
inline std::string Today() {
  return rtl::DateToStr(rtl::Date());
}

}  // namespace registry_test
