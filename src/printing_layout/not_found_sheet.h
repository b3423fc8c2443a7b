// The "record sheet not available" page (wwwroot/pdf/404.pdf).
//
// The browser shows this PDF in the print window when a record sheet cannot
// be produced: the appointment does not exist, or the report failed. It is a
// fixed A4 page made with the report engine by the record-sheet-assets tool
// and shipped with the application; the server never writes it.
// Pure function; safe from any thread.
#pragma once

#include "report/layout.h"

namespace printing {

inline constexpr const char* kNotFoundTitle = "Ficha não disponível";
inline constexpr const char* kNotFoundReason =
    "A consulta pedida não foi encontrada ou a ficha não pôde ser gerada.";
inline constexpr const char* kNotFoundAdvice =
    "Feche esta janela, abra a consulta de novo na agenda e tente outra vez.";

report::Layout NotFoundLayout();

}  // namespace printing
