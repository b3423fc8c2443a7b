/*
 * Builds SweetAlert 1 call strings by joining fixed script text with escaped arguments. swalError
 * is swalMessage with the "error" icon. swalPrompt adds a callback that copies the typed text into
 * a page input, marks it changed and clicks a button. Because that button's name is written
 * unquoted, PlainName checks it instead of escaping it.
 */
#include "pages/common/SweetAlerts.h"

#include <stdexcept>

#include "web/common/escape.h"

namespace SweetAlerts {

namespace {

// The button is written as a bare name in the script; only a plain element
// name can stand there.
const std::string& PlainName(const std::string& name) {
  // A leading digit is refused: "1btn" throws, while "btn1" passes.
  bool plain = name.empty() || !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    // Each character must be an ASCII letter, digit or '_'. "btn-ok" fails on '-', and any byte of
    // a multi-byte UTF-8 character fails too.
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      plain = false;
  }
  // A bare name has no escape form, so a bad one is refused outright.
  if (!plain) throw std::invalid_argument("Nome de botão inválido no diálogo: " + name + ".");
  return name;
}

}  // namespace

// In the returned callback, cancel (inputValue === false) just closes. Empty text shows a reminder
// 500 ms later and keeps the prompt. Otherwise the input is filled and the button is clicked 500
// ms later.
std::string swalPrompt(const std::string& pTitulo, const std::string& pTexto,
                       const std::string& pEditDest, const std::string& pValue,
                       const std::string& pBotaoSim, const std::string& pBotaoNao,
                       const std::string& pEventoSim) {
  using web::JsEscape;
  // Escaped once and used in both getElementById and AddChangedControl, so both name the same
  // input.
  const std::string destino = JsEscape(pEditDest);
  // One line of the script a line here.
  // clang-format off
  return "swal({ "
         "    title: \"" + JsEscape(pTitulo) + "\", "
         "    text: \"" + JsEscape(pTexto) + "\", "
         "    type: \"input\", "
         "    showCancelButton: true, "
         "    closeOnConfirm: true,"
         "    confirmButtonText: \"" + JsEscape(pBotaoSim) + "\", "
         "    cancelButtonText: \"" + JsEscape(pBotaoNao) + "\", "
         "    inputPlaceholder: \"Digite aqui...\","
         "    inputValue: \"" + JsEscape(pValue) + "\""
         "  }, function (inputValue) {"
         "if (inputValue === false) return false;"
         "if (inputValue === \"\") {"
         "setTimeout(function () {"
         "  swal(\"Digite alguma coisa!\");"
         "}, 500);"
         "  return false"
         "}"
         "document.getElementById('" + destino + "').value= inputValue;"
         "AddChangedControl('" + destino + "');"
         "setTimeout(function () {"
         "      " + PlainName(pEventoSim) + ".click(); "
         "}, 500);"
         "});";
  // clang-format on
}

std::string swalError(const std::string& pTitulo, const std::string& pTexto) {
  return swalMessage(pTitulo, pTexto, "error");
}

std::string swalMessage(const std::string& pTitulo, const std::string& pTexto,
                        const std::string& pIcone) {
  // Arguments are positional for SweetAlert 1: title, text, icon name.
  return "swal(\"" + web::JsEscape(pTitulo) + "\", \"" + web::JsEscape(pTexto) + "\", \"" +
         web::JsEscape(pIcone) + "\");";
}

}  // namespace SweetAlerts
