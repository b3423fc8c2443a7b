// Owning handles for cairo and pango objects, so every surface, context,
// layout and font description is released on every path, exceptions
// included. Move-only. Used inside the report library and by tools and
// benchmarks that draw with cairo directly; one thread per handle.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace report {

struct CairoSurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct GObjectFree {
  void operator()(void* o) const { g_object_unref(o); }
};
struct FontDescriptionFree {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct FontOptionsFree {
  void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceFree>;
using Cairo = std::unique_ptr<cairo_t, CairoFree>;
using PangoContextPtr = std::unique_ptr<PangoContext, GObjectFree>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectFree>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsFree>;

}  // namespace report
