// Layout files: the report template format of this engine.
//
// A layout file is UTF-8 text, one setting or element per line, so a change
// shows up plainly in a diff:
//
//   report-layout version=1
//   report name=Report pipeline=PipeReport units=millimetres passes=2 ...
//   paper name=A4 code=9 width=210 height=297 orientation=portrait
//   margins top=6.35 bottom=6.35 left=6.35 right=6.35
//   band kind=header name=ppHeaderBand1 height=23.813 background=none
//     label name=ppLabel1 left=100.013 top=7.938 ... caption="Nome" style=bold
//     image name=ppImage1 ... bytes=17780
//       data /9j/4AAQSkZJRgABAQEAYABg...   (the JPEG in base64, 76 characters a line)
//   end
//
// ReadLayoutFile throws LayoutFileError naming the file and the line of the
// first fault; a missing file gives an error naming the file. WriteLayout
// gives the text that ReadLayout turns back into an equal layout.
// WriteLayoutFile writes a temporary file beside the target and renames it
// into place. Pure functions over their arguments; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "report/layout.h"

namespace report {

// Parses layout text; `file_name` is only used in error messages.
Layout ReadLayout(std::string_view text, const std::string& file_name);

Layout ReadLayoutFile(const std::string& path);

std::string WriteLayout(const Layout& layout);

void WriteLayoutFile(const Layout& layout, const std::string& path);

}  // namespace report
