// Draws a layout's pages with cairo and pango.
//
// RenderPages walks the pipeline from its first record: the header band at
// the top of each page, the footer band at its bottom, a detail band per
// record, a new page when the next detail band does not fit. Text is set in
// the layout's fonts through fontconfig (so "Arial" resolves to the metric
// twin Liberation Sans), without hinting, at the element's top left corner;
// data texts that do not auto-size are cut to their element's width. Labels
// and values never wrap. Pictures keep their JPEG bytes attached, so a PDF
// surface stores them as JPEG.
// The surface must be a paginated one (PDF); the function ends every page
// with cairo_show_page and returns the number of pages. A null pipeline is
// allowed when the layout names none: the detail band then prints once.
// One thread per call; pango's font map is per thread.
#pragma once

#include <cairo.h>

#include "report/data_pipeline.h"
#include "report/layout.h"

namespace report {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

inline double MmToPt(double mm) {
  return mm * kPointsPerMillimetre;
}

// A colour value (red + green*256 + blue*65536) as cairo's 0..1 components.
struct Rgb {
  double r, g, b;
};
Rgb ColourToRgb(int colour);

int RenderPages(const Layout& layout, DataPipeline* pipeline, cairo_surface_t* surface);

}  // namespace report
