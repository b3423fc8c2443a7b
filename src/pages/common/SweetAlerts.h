// The scripts with which pages ask the user for one line of text (swalPrompt)
// or show an error (swalError), for the SweetAlert 1 browser library.
//
// Pure functions: they concatenate fixed pieces and the arguments, each
// escaped here for where it lands (JavaScript string literals), so callers
// pass plain text; a text that needs no escape comes out unchanged. The
// button to click must be a plain element name (letters, digits, '_').
// Any thread may call them.
#pragma once

#include <string>

namespace SweetAlerts {

// A prompt: the confirmed, non-empty text is written into the input
// pEditDest, marked as changed, and half a second later the button
// pEventoSim (a bare browser-side name) is clicked. Throws
// std::invalid_argument when pEventoSim is not a plain name.
std::string swalPrompt(const std::string& pTitulo, const std::string& pTexto,
                       const std::string& pEditDest, const std::string& pValue,
                       const std::string& pBotaoSim, const std::string& pBotaoNao,
                       const std::string& pEventoSim);

// An error dialog with the error icon.
std::string swalError(const std::string& pTitulo, const std::string& pTexto);

// A message dialog with the icon named ("success", "warning", "info", "error").
std::string swalMessage(const std::string& pTitulo, const std::string& pTexto,
                        const std::string& pIcone);

}  // namespace SweetAlerts
