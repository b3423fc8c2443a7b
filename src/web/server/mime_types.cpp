/*
 * Maps a file name's extension, lowercased, to a Content-Type by a linear search of a fixed table,
 * falling back to a generic binary type.
 */
#include "web/server/mime_types.h"

#include <array>
#include <string>
#include <utility>

#include "rtl/strings.h"

namespace web {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes = {{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"eot", "application/vnd.ms-fontobject"},
}};

}  // namespace

std::string_view MimeTypeFor(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  std::size_t slash = file_name.rfind('/');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  // "LOGO.PNG" lowercases to "png" and matches; "notes." gives an empty extension, which no entry
  // has.
  const std::string ext = rtl::LowerAscii(file_name.substr(dot + 1));
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

}  // namespace web
