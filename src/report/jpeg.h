// JPEG pictures for layouts: reading their size, decoding them into a cairo
// surface that carries the original bytes (so the PDF stores the JPEG as it
// is, not re-encoded), and encoding pixels for tools that make pictures.
// Errors are report::Error. Safe from any thread (no shared state).
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "report/cairo_handles.h"

namespace report {

struct JpegSize {
  int width = 0;
  int height = 0;
};

// The picture's size in pixels; throws when the bytes are not a JPEG.
JpegSize ReadJpegSize(std::string_view jpeg);

// A decoded RGB surface with the JPEG attached as CAIRO_MIME_TYPE_JPEG.
CairoSurface DecodeJpeg(std::string_view jpeg);

// Encodes an RGB24/ARGB32 image surface as a baseline JPEG marked 96 dpi.
std::string EncodeJpeg(cairo_surface_t* image, int quality);

}  // namespace report
