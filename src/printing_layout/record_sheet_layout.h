// The consultation record sheet: the one-page A4 form of an eye consultation.
//
// RecordSheetLayout() is the layout the session's `Report` component carries
// when no template file has been loaded: a header band (logo, name, record
// number, age, date and time of the appointment) and a detail band with the
// patient's registration data and the blank, framed boxes filled in by hand
// (refraction, keratometry, tonometry, biomicroscopy, fundoscopy, diagnosis,
// prescription, exams). It reads the pipeline named "PipeReport" and the
// columns listed by RecordSheetColumns(). files/relatorios/prontuario.rtm
// holds the same layout written by report::WriteLayout; a test keeps the two
// equal. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/layout.h"

namespace printing {

inline constexpr const char* kRecordSheetPipeline = "PipeReport";

// Colours of the sheet: frames and rules, and the stripes behind the rows.
inline constexpr int kFrameColour = 12961221;   // red, green and blue 197
inline constexpr int kStripeColour = 16250871;  // red, green and blue 247

report::Layout RecordSheetLayout();

// The nine lines of the record-sheet statement (the session's QRelMaster
// holds it), the slot code as the parameter :CODHORAAGENDAMENTO. The age is
// null when the birth date is unknown (no patient, or no birth date), so it
// prints empty.
const std::vector<std::string>& RecordSheetStatement();

// The columns of the record-sheet statement that the layout prints.
const std::vector<std::string>& RecordSheetColumns();

// The clinic logo built into the layout (files/relatorios/logo.jpg).
std::string_view ClinicLogoJpeg();

}  // namespace printing
