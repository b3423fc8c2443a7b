// The day sheet: the appointments of one day, listed per doctor, on A4
// landscape pages for the front desk.
//
// DaySheetLayout() is the layout files/relatorios/agendadia.rtm holds (a test
// keeps the two equal): a page header (clinic, title with the day), a group
// header per doctor (name and the column captions), one detail line per
// appointment (time, patient, age, phone, plan, kind, state, observations)
// and a footer with the moment the sheet was made. It reads the pipeline
// named kDaySheetPipeline, whose records carry the fields DaySheetColumns()
// lists, all of them texts, ordered by doctor and time. Pure functions; safe
// from any thread.
#pragma once

#include <string>
#include <vector>

#include "report/layout.h"

namespace printing {

inline constexpr const char* kDaySheetPipeline = "PipeDia";

report::Layout DaySheetLayout();

// The fields of a day sheet record: CLINICA, TITULO, MEDICO, HORA, PACIENTE,
// IDADE, FONE, CONVENIO, TIPO, ESTADO, OBS, IMPRESSO.
const std::vector<std::string>& DaySheetColumns();

}  // namespace printing
