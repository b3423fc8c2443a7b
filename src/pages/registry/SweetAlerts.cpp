/*
 * Builds SweetAlert scripts: a titled message, an error message, and an input prompt. On
 * confirmation the prompt copies the typed value into a page edit, reports it through
 * AddChangedControl and clicks a named button after 500 ms. Every text is JS-escaped, and the
 * button name must be a plain identifier.
 */
#include "pages/registry/SweetAlerts.h"

#include <stdexcept>

#include "web/page/escape.h"

namespace SweetAlerts {

namespace {

// The button is written as a bare name in the script; only a plain element
// name can stand there.
const std::string& PlainName(const std::string& name) {
  // A name starting with a digit is refused, as is one with any character outside A–Z, a–z, 0–9
  // and underscore, such as "btn-ok".
  bool plain = name.empty() || !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      plain = false;
  }
  // The exception is thrown while the script is being built, so a refused name never appears in a
  // returned script.
  if (!plain) throw std::invalid_argument("Nome de botão inválido no diálogo: " + name + ".");
  return name;
}

}  // namespace

std::string swalPrompt(const std::string& pTitulo, const std::string& pTexto,
                       const std::string& pEditDest, const std::string& pValue,
                       const std::string& pBotaoSim, const std::string& pBotaoNao,
                       const std::string& pEventoSim) {
  std::string s;
  s += "swal({ ";
  s += "    title: \"";
  web::AppendJsEscaped(s, pTitulo);
  s += "\", ";
  s += "    text: \"";
  web::AppendJsEscaped(s, pTexto);
  s += "\", ";
  s += "    type: \"input\", ";
  s += "    showCancelButton: true, ";
  s += "    closeOnConfirm: true,";
  s += "    confirmButtonText: \"";
  web::AppendJsEscaped(s, pBotaoSim);
  s += "\", ";
  s += "    cancelButtonText: \"";
  web::AppendJsEscaped(s, pBotaoNao);
  s += "\", ";
  s += "    inputPlaceholder: \"Digite aqui...\",";
  s += "    inputValue: \"";
  web::AppendJsEscaped(s, pValue);
  s += "\"";
  s += "  }, function (inputValue) {";
  // A value of false means the dialog was cancelled. An empty input shows a reminder after 500 ms
  // and returns false without touching the page.
  s += "if (inputValue === false) return false;";
  s += "if (inputValue === \"\") {";
  s += "setTimeout(function () {";
  s += "  swal(\"Digite alguma coisa!\");";
  s += "}, 500);";
  s += "  return false";
  s += "}";
  s += "document.getElementById('";
  web::AppendJsEscaped(s, pEditDest);
  s += "').value= inputValue;";
  s += "AddChangedControl('";
  web::AppendJsEscaped(s, pEditDest);
  s += "');";
  s += "setTimeout(function () {";
  s += "      ";
  // The button name is written bare, as the browser's global reference to an element by id, which
  // is why it must pass PlainName.
  s += PlainName(pEventoSim);
  s += ".click(); ";
  s += "}, 500);";
  s += "});";
  return s;
}

std::string swalError(const std::string& pTitulo, const std::string& pTexto) {
  return swalMessage(pTitulo, pTexto, "error");
}

std::string swalMessage(const std::string& pTitulo, const std::string& pTexto,
                        const std::string& pIcone) {
  return "swal(\"" + web::JsEscape(pTitulo) + "\", \"" + web::JsEscape(pTexto) + "\", \"" +
         web::JsEscape(pIcone) + "\");";
}

}  // namespace SweetAlerts
