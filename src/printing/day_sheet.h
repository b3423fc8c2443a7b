// The day sheet: the appointments of one day (of one doctor, or of all) as a
// PDF listing them per doctor, for the front desk.
//
//   const auto request = printing::DaySheetRequestFrom(day_text, doctor);  // nullopt: bad date
//   const auto paths = printing::DaySheetPaths(app_folder, *request);
//   std::filesystem::create_directories(paths.pdf_folder);
//   printing::ProduceDaySheet(session, *request, paths.template_file, paths.pdf_file);
//   ... give paths.pdf_file to the session, show paths.pdf_name
//
// ProduceDaySheet reads the day's booked times (data/day_appointments.h, the
// rows the day list shows too) with bound parameters (a
// doctor code that names no doctor is refused with DaySheetRefused), loads
// files/relatorios/agendadia.rtm into a report of its own over a memory
// pipeline of the rows, and prints it into the PDF file (written beside it
// and renamed into place). A day without appointments gives a sheet that
// says so. The file names start with kDaySheetNamePrefix: the server serves
// them only to the session that made them.
// One thread at a time per session (the session's request lock).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/error.h"
#include "report/memory_pipeline.h"
#include "rtl/datetime.h"

class TIWUserSession;

namespace printing {

inline constexpr const char* kDaySheetNamePrefix = "dia-";

// What the receptionist should change (an unknown doctor); the message says it.
class DaySheetRefused : public report::Error {
 public:
  using report::Error::Error;
};

struct DaySheetRequest {
  rtl::TDateTime day = 0;     // the date, no time of day
  std::optional<int> doctor;  // none: every doctor with appointments that day
};

// The request for a day typed as dd/mm/yyyy; nothing when it is no valid date.
std::optional<DaySheetRequest> DaySheetRequestFrom(std::string_view day, std::optional<int> doctor);

struct DaySheetFiles {
  std::string pdf_folder;     // <app>/wwwroot/pdf
  std::string template_file;  // <app>/files/relatorios/agendadia.rtm
  std::string pdf_name;       // /pdf/dia-<yyyy-mm-dd>-<doctor code or "todos">.pdf
  std::string pdf_file;       // <app>/wwwroot + pdf_name
};
DaySheetFiles DaySheetPaths(const std::string& app_folder, const DaySheetRequest& request);

// The printing program's arguments for a day sheet ("send to printer"):
// kDaySheetOption, the day as dd/mm/yyyy, and the doctor's code or "todos".
inline constexpr const char* kDaySheetOption = "--dia";
std::vector<std::string> DaySheetProgramArguments(const DaySheetRequest& request);
// The request those two texts (after kDaySheetOption) name; nothing when the
// day is no date or the doctor neither a code nor "todos".
std::optional<DaySheetRequest> DaySheetRequestFromArguments(std::string_view day,
                                                            std::string_view doctor);

// The day's records for the layout (fields of DaySheetColumns()), ordered by
// doctor's name and time; one record saying there is nothing when the day is
// empty.
std::vector<report::MemoryPipeline::Record> DaySheetRecords(TIWUserSession& session,
                                                            const DaySheetRequest& request);

// The whole print into pdf_file. A missing or broken template is a
// report::LayoutFileError naming the file.
void ProduceDaySheet(TIWUserSession& session, const DaySheetRequest& request,
                     const std::string& template_file, const std::string& pdf_file);

}  // namespace printing
