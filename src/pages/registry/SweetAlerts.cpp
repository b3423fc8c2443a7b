#include "pages/registry/SweetAlerts.h"

namespace SweetAlerts {

std::string swalPrompt(const std::string& pTitulo, const std::string& pTexto,
                       const std::string& pEditDest, const std::string& pValue,
                       const std::string& pBotaoSim, const std::string& pBotaoNao,
                       const std::string& pEventoSim) {
  std::string s;
  s += "swal({ ";
  s += "    title: \"";
  s += pTitulo;
  s += "\", ";
  s += "    text: \"";
  s += pTexto;
  s += "\", ";
  s += "    type: \"input\", ";
  s += "    showCancelButton: true, ";
  s += "    closeOnConfirm: true,";
  s += "    confirmButtonText: \"";
  s += pBotaoSim;
  s += "\", ";
  s += "    cancelButtonText: \"";
  s += pBotaoNao;
  s += "\", ";
  s += "    inputPlaceholder: \"Digite aqui...\",";
  s += "    inputValue: \"";
  s += pValue;
  s += "\"";
  s += "  }, function (inputValue) {";
  s += "if (inputValue === false) return false;";
  s += "if (inputValue === \"\") {";
  s += "setTimeout(function () {";
  s += "  swal(\"Digite alguma coisa!\");";
  s += "}, 500);";
  s += "  return false";
  s += "}";
  s += "document.getElementById('";
  s += pEditDest;
  s += "').value= inputValue;";
  s += "AddChangedControl('";
  s += pEditDest;
  s += "');";
  s += "setTimeout(function () {";
  s += "      ";
  s += pEventoSim;
  s += ".click(); ";
  s += "}, 500);";
  s += "});";
  return s;
}

std::string swalError(const std::string& pTitulo, const std::string& pTexto) {
  return "swal(\"" + pTitulo + "\", \"" + pTexto + "\", \"error\");";
}

}  // namespace SweetAlerts
