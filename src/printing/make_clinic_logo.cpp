// make-clinic-logo <out.jpg>
//
// Draws the clinic logo printed at the top left of the record sheet: a
// 370 x 82 pixel JPEG at 96 dpi (97.896 x 21.696 mm, the size of the sheet's
// picture element). Run by hand when the logo changes; the result is kept in
// files/relatorios/logo.jpg and built into the record sheet's layout.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "report/atomic_file.h"
#include "report/cairo_handles.h"
#include "report/jpeg.h"

namespace {

constexpr int kWidth = 370;
constexpr int kHeight = 82;

void Text(cairo_t* cr, PangoContext* ctx, const char* font, const char* text, double x, double y,
          double r, double g, double b) {
  report::PangoLayoutPtr layout(pango_layout_new(ctx));
  report::FontDescription desc(pango_font_description_from_string(font));
  pango_layout_set_font_description(layout.get(), desc.get());
  pango_layout_set_text(layout.get(), text, -1);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
}

void DrawLogo(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // The eye: an almond outline, iris and pupil, in the clinic's teal.
  const double cx = 46, cy = 41;
  cairo_set_line_width(cr, 4);
  cairo_set_source_rgb(cr, 0.05, 0.42, 0.47);
  cairo_move_to(cr, cx - 36, cy);
  cairo_curve_to(cr, cx - 18, cy - 26, cx + 18, cy - 26, cx + 36, cy);
  cairo_curve_to(cr, cx + 18, cy + 26, cx - 18, cy + 26, cx - 36, cy);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, 14, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.16, 0.62, 0.66);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, 6.5, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.02, 0.2, 0.24);
  cairo_fill(cr);
  cairo_arc(cr, cx + 4.5, cy - 4.5, 2.6, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  // A thin rule between picture and name.
  cairo_set_source_rgb(cr, 0.75, 0.84, 0.85);
  cairo_rectangle(cr, 94, 12, 1.5, 58);
  cairo_fill(cr);

  report::PangoContextPtr ctx(pango_cairo_create_context(cr));
  pango_cairo_context_set_resolution(ctx.get(), 96);
  Text(cr, ctx.get(), "Liberation Sans Bold 19px", "Clínica de Olhos", 106, 12, 0.05, 0.32, 0.36);
  Text(cr, ctx.get(), "Liberation Sans 12px", "Oftalmologia clínica e cirúrgica", 107, 40, 0.25,
       0.3, 0.32);
  Text(cr, ctx.get(), "Liberation Sans Italic 10.5px", "Consultas · Exames · Lentes de contato",
       107, 57, 0.4, 0.46, 0.48);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: %s <saida.jpg>\n", argv[0]);
    return 2;
  }
  try {
    report::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    {
      report::Cairo cr(cairo_create(surface.get()));
      DrawLogo(cr.get());
    }
    const std::string jpeg = report::EncodeJpeg(surface.get(), 92);
    report::AtomicFile out(argv[1]);
    out.Write(jpeg);
    out.Commit();
    std::printf("%s: %dx%d, %zu bytes\n", argv[1], kWidth, kHeight, jpeg.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
