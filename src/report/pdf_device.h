// The PDF file device: prints a layout into a PDF file.
//
// PrintPdf draws the pages with cairo into a temporary file beside `path`
// and renames it into place when cairo has finished without error, so a
// reader sees the old file or the whole new one, never a half one. The PDF
// has the layout's paper size, the fonts embedded as subsets, pictures stored
// as the JPEG they are, the document name as title and, when the layout asks
// for them, an outline (a node for the report with one node per page) and
// page thumbnails. No dialog, no window: every failure is a report::Error.
// One thread per call.
#pragma once

#include <string>

#include "report/data_pipeline.h"
#include "report/layout.h"

namespace report {

// Returns the number of pages written.
int PrintPdf(const Layout& layout, DataPipeline* pipeline, const std::string& path);

}  // namespace report
