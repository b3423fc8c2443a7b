/*
 * Draws a layout's bands onto a cairo surface, page by page, using Pango for text. RenderPages
 * decides where each band goes and when a page ends. Painter draws one band at a given height in
 * millimetres and converts to points. For the whole run it caches font descriptions and decoded
 * images. Element positions are relative to the left margin and the band's top. With a pipeline,
 * RenderPages moves the cursor from First through Next, and bands read the current record's fields
 * as they are drawn.
 */
#include "report/page_renderer.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "report/cairo_handles.h"
#include "report/error.h"
#include "report/jpeg.h"
#include "report/value.h"

namespace report {

// The lowest byte is red, then green, then blue: 0x0000FF gives (1, 0, 0) and 0xFF0000 gives (0,
// 0, 1).
Rgb ColourToRgb(int colour) {
  return {(colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0};
}

namespace {

constexpr double kFitTolerance = 1e-6;  // mm
constexpr double kPixelsPerInch = 96.0;

void SetColour(cairo_t* cr, int colour) {
  const Rgb c = ColourToRgb(colour);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Valid UTF-8 on one line: control characters (line breaks, tabs) become blanks.
std::string OneLine(const std::string& in) {
  std::string s = in;
  // Pango expects valid UTF-8, so g_utf8_make_valid swaps bad byte sequences for replacement
  // characters.
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    s = valid;
    g_free(valid);
  }
  // Only single-byte control codes are replaced. The bytes of multi-byte characters are all 0x80
  // or above, so the text stays valid UTF-8.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return s;
}

std::string FontKey(const Font& f) {
  // The size goes in through std::to_string (e.g. 10.500000), so fonts that differ only in size
  // get separate cache entries.
  return f.family + "|" + std::to_string(f.size) + (f.bold ? "|b" : "|") + (f.italic ? "i" : "");
}

class Painter {
 public:
  Painter(const Layout& layout, cairo_t* cr) : layout_(layout), cr_(cr) {
    context_.reset(pango_cairo_create_context(cr_));
    // Hinting and glyph-position rounding are turned off so that measured widths are not snapped
    // to whole units.
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_.get(), options.get());
    pango_cairo_context_set_resolution(context_.get(), 72.0);  // cairo units are points
    pango_context_set_round_glyph_positions(context_.get(), FALSE);
    text_.reset(pango_layout_new(context_.get()));
    pango_layout_set_single_paragraph_mode(text_.get(), TRUE);
    // Width -1 turns off wrapping; with single-paragraph mode every text is laid out as one line.
    pango_layout_set_width(text_.get(), -1);
  }

  void DrawBand(const Band& band, double top_mm, DataPipeline* pipeline) {
    const double left_mm = layout_.printer.margins.left;
    // The background spans the whole printable width between the left and right margins, not just
    // the elements' boxes.
    if (band.background) {
      const double w = PageWidth() - layout_.printer.margins.left - layout_.printer.margins.right;
      SetColour(cr_, *band.background);
      cairo_rectangle(cr_, MmToPt(left_mm), MmToPt(top_mm), MmToPt(w), MmToPt(band.height));
      cairo_fill(cr_);
    }
    for (const Element& e : band.elements) {
      std::visit(
          [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const double x0 = left_mm + x.box.left;
            const double y0 = top_mm + x.box.top;
            if constexpr (std::is_same_v<T, Label>) {
              DrawText(x.caption, x.font, x.align, x.auto_size, x0, y0, x.box.width);
            } else if constexpr (std::is_same_v<T, DataText>) {
              // A data element in a layout rendered without a pipeline is an error rather than a
              // blank.
              if (!pipeline)
                throw Error("O elemento " + x.name + " precisa dos dados \"" + x.pipeline +
                            "\", mas o relatório não tem dados ligados.");
              const Value v = pipeline->FieldValue(x.field);
              const std::string s = FormatValue(v, x.display_format);
              if (!s.empty()) DrawText(s, x.font, x.align, x.auto_size, x0, y0, x.box.width);
            } else if constexpr (std::is_same_v<T, Shape>) {
              DrawShape(x, x0, y0);
            } else if constexpr (std::is_same_v<T, Line>) {
              DrawLine(x, x0, y0);
            } else if constexpr (std::is_same_v<T, Image>) {
              DrawImage(x, x0, y0);
            }
          },
          e);
    }
  }

  double PageWidth() const {
    const Paper& p = layout_.printer.paper;
    // Landscape swaps the paper's width and height.
    return p.landscape ? p.height : p.width;
  }
  double PageHeight() const {
    const Paper& p = layout_.printer.paper;
    return p.landscape ? p.width : p.height;
  }

 private:
  PangoFontDescription* FontFor(const Font& f) {
    const std::string key = FontKey(f);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    FontDescription d(pango_font_description_new());
    pango_font_description_set_family(d.get(), f.family.c_str());
    // Pango sizes are in units of 1/1024 point, and the + 0.5 rounds: 10.5 pt gives 10752.5, which
    // is stored as 10752.
    pango_font_description_set_size(d.get(), static_cast<gint>(f.size * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(d.get(), f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d.get(), f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // The map owns the description. The returned pointer stays valid for the Painter's life
    // because std::map does not move its elements.
    return fonts_.emplace(key, std::move(d)).first->second.get();
  }

  void DrawText(const std::string& raw, const Font& font, Align align, bool auto_size, double x_mm,
                double y_mm, double width_mm) {
    const std::string text = OneLine(raw);
    PangoLayout* pl = text_.get();
    pango_layout_set_font_description(pl, FontFor(font));
    pango_layout_set_text(pl, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(pl, nullptr, &logical);
    double text_w = static_cast<double>(logical.width) / PANGO_SCALE;  // points
    const double box_w = MmToPt(width_mm);
    // Auto-sized elements are never cut. Others are cut when they are wider than the box by more
    // than the tolerance.
    if (!auto_size && text_w > box_w + kFitTolerance) {
      // Cut the text after the last character that fits entirely.
      int index = 0, trailing = 0;
      // xy_to_index gives the byte index of the character under the box's right edge, so the first
      // guess keeps only the characters before it. The loop then drops whole UTF-8 characters from
      // the end until the measured width fits.
      pango_layout_xy_to_index(pl, static_cast<int>(box_w * PANGO_SCALE), 0, &index, &trailing);
      std::string cut = text.substr(0, static_cast<size_t>(index));
      while (!cut.empty()) {
        pango_layout_set_text(pl, cut.data(), static_cast<int>(cut.size()));
        pango_layout_get_extents(pl, nullptr, &logical);
        text_w = static_cast<double>(logical.width) / PANGO_SCALE;
        if (text_w <= box_w + kFitTolerance) break;
        const char* prev = g_utf8_find_prev_char(cut.data(), cut.data() + cut.size());
        cut.resize(prev ? static_cast<size_t>(prev - cut.data()) : 0);
      }
      // Not even one character fits, so nothing is drawn.
      if (cut.empty()) return;
    }
    double x = MmToPt(x_mm);
    // Alignment uses the width after any cut. Example: a 30 pt text in a 50 pt box starts 20 pt in
    // when right-aligned and 10 pt in when centred.
    if (align == Align::Right) x += box_w - text_w;
    if (align == Align::Center) x += (box_w - text_w) / 2;
    SetColour(cr_, font.colour);
    // Subtracting logical.x puts the text's logical left edge at x. The y value is the box top
    // because pango_cairo_show_layout places the layout's top-left corner at the current point.
    cairo_move_to(cr_, x - static_cast<double>(logical.x) / PANGO_SCALE, MmToPt(y_mm));
    pango_cairo_show_layout(cr_, pl);
  }

  void DrawShape(const Shape& s, double x_mm, double y_mm) {
    const double x = MmToPt(x_mm), y = MmToPt(y_mm);
    const double w = MmToPt(s.box.width), h = MmToPt(s.box.height);
    if (s.brush_colour) {
      SetColour(cr_, *s.brush_colour);
      cairo_rectangle(cr_, x, y, w, h);
      cairo_fill(cr_);
    }
    if (s.pen_colour && s.pen_width > 0) {
      // The outline lies inside the box, as on screen.
      const double pw = s.pen_width;
      SetColour(cr_, *s.pen_colour);
      cairo_set_line_width(cr_, pw);
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
      // The rectangle is inset by half the pen so the outer edge of the stroke sits on the box. A
      // 2 pt pen on a 10 pt box strokes from x+1 with width 8, covering x to x+10. std::max keeps
      // the size from going negative.
      cairo_rectangle(cr_, x + pw / 2, y + pw / 2, std::max(0.0, w - pw), std::max(0.0, h - pw));
      cairo_stroke(cr_);
    }
  }

  void DrawLine(const Line& l, double x_mm, double y_mm) {
    const double x = MmToPt(x_mm), y = MmToPt(y_mm);
    const double w = MmToPt(l.box.width), h = MmToPt(l.box.height);
    // As with shapes, the line moves half its weight inward so the stroke stays inside the box.
    // Butt caps keep its ends from running past the box's sides.
    const double half = l.weight / 2;
    SetColour(cr_, l.colour);
    cairo_set_line_width(cr_, l.weight);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    switch (l.edge) {
      case LineEdge::Left:
        cairo_move_to(cr_, x + half, y);
        cairo_line_to(cr_, x + half, y + h);
        break;
      case LineEdge::Right:
        cairo_move_to(cr_, x + w - half, y);
        cairo_line_to(cr_, x + w - half, y + h);
        break;
      case LineEdge::Top:
        cairo_move_to(cr_, x, y + half);
        cairo_line_to(cr_, x + w, y + half);
        break;
      case LineEdge::Bottom:
        cairo_move_to(cr_, x, y + h - half);
        cairo_line_to(cr_, x + w, y + h - half);
        break;
    }
    cairo_stroke(cr_);
  }

  void DrawImage(const Image& im, double x_mm, double y_mm) {
    auto it = images_.find(&im);
    // Each image is decoded once per Painter, keyed by the element's address in the layout, which
    // is held by reference for the whole render.
    if (it == images_.end()) it = images_.emplace(&im, DecodeJpeg(im.jpeg)).first;
    cairo_surface_t* pic = it->second.get();
    const double pw = cairo_image_surface_get_width(pic);
    const double ph = cairo_image_surface_get_height(pic);
    const double box_w = MmToPt(im.box.width), box_h = MmToPt(im.box.height);
    // Natural size: pixels at 96 dots per inch.
    double w = pw * 72.0 / kPixelsPerInch, h = ph * 72.0 / kPixelsPerInch;
    // At natural size a 96-pixel-wide picture is 72 pt, one inch, wide. Stretching replaces that
    // size with one taken from the box.
    if (im.stretch) {
      if (im.keep_aspect) {
        // The smaller ratio makes the picture fit both ways: a 200×100 px picture in a 100×100 pt
        // box gives k = 0.5, so it is drawn at 100×50 pt.
        const double k = std::min(box_w / pw, box_h / ph);
        w = pw * k;
        h = ph * k;
      } else {
        w = box_w;
        h = box_h;
      }
    }
    double x = MmToPt(x_mm), y = MmToPt(y_mm);
    if (im.center) {
      x += (box_w - w) / 2;
      y += (box_h - h) / 2;
    }
    cairo_save(cr_);
    // The clip is the element's box, so a natural-size or centred picture larger than the box is
    // cut at its edges. Save and restore keep the clip and the transform from reaching later
    // drawing.
    cairo_rectangle(cr_, MmToPt(x_mm), MmToPt(y_mm), box_w, box_h);
    cairo_clip(cr_);
    cairo_translate(cr_, x, y);
    // Scaling by w/pw and h/ph maps the picture's pixels onto w×h points at the translated origin.
    cairo_scale(cr_, w / pw, h / ph);
    cairo_set_source_surface(cr_, pic, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }

  const Layout& layout_;
  cairo_t* cr_;
  PangoContextPtr context_;
  PangoLayoutPtr text_;
  std::map<std::string, FontDescription> fonts_;
  std::map<const Image*, CairoSurface> images_;
};

// Only the first band of each kind is found, so later bands of the same kind are never drawn.
const Band* FindBand(const Layout& layout, BandKind kind) {
  for (const Band& b : layout.bands)
    if (b.kind == kind) return &b;
  return nullptr;
}

}  // namespace

int RenderPages(const Layout& layout, DataPipeline* pipeline, cairo_surface_t* surface) {
  Cairo cr(cairo_create(surface));
  Painter painter(layout, cr.get());
  const Margins& m = layout.printer.margins;
  // The footer sits directly above the bottom margin. body_bottom is where detail rows must stop
  // to leave room for it.
  const double bottom = painter.PageHeight() - m.bottom;
  const Band* header = FindBand(layout, BandKind::Header);
  const Band* detail = FindBand(layout, BandKind::Detail);
  const Band* footer = FindBand(layout, BandKind::Footer);
  const Band* group = FindBand(layout, BandKind::GroupHeader);
  const double body_bottom = bottom - (footer ? footer->height : 0);

  int pages = 0;
  double y = 0;
  auto start_page = [&] {
    ++pages;
    y = m.top;
    if (header) {
      painter.DrawBand(*header, y, pipeline);
      y += header->height;
    }
  };
  auto end_page = [&] {
    if (footer) painter.DrawBand(*footer, bottom - footer->height, pipeline);
    cairo_show_page(cr.get());
    // cairo keeps an error status once it is set, so one check after each page reports any failure
    // from drawing that page.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
      throw Error(std::string("Falha ao desenhar a página: ") +
                  cairo_status_to_string(cairo_status(cr.get())));
  };

  // Without a pipeline there are no records to walk, so the result is one page with the header, a
  // single detail band and the footer.
  if (!pipeline) {
    start_page();
    if (detail) painter.DrawBand(*detail, y, nullptr);
    end_page();
    return pages;
  }

  pipeline->First();
  // An empty pipeline is an error, not a blank report.
  if (pipeline->Eof())
    throw Error("Não há dados para imprimir o relatório \"" + layout.name + "\" (" +
                pipeline->UserName() + ").");
  // The current group's key: the group field's value as printed.
  auto group_key = [&] {
    // Groups are compared by their printed text, so two values that print alike fall in one group.
    return FormatValue(pipeline->FieldValue(group->group_field), std::string());
  };
  std::string current_group;
  bool in_group = false;
  start_page();
  while (!pipeline->Eof()) {
    if (detail) {
      // A group header is due on the first record and whenever the printed key changes.
      const bool new_group = group && (!in_group || group_key() != current_group);
      // The group header and its first detail must fit together, so a header is never left alone
      // at the foot of a page. Example: with y = 250, body_bottom = 260, detail 8 and group 5, the
      // need of 13 gives 263 > 260, so the page ends first.
      const double needed = detail->height + (new_group ? group->height : 0);
      if (y + needed > body_bottom + kFitTolerance) {
        end_page();
        start_page();
        // A run that goes on over the page break is named again at its top.
        if (group && !new_group) {
          painter.DrawBand(*group, y, pipeline);
          y += group->height;
        }
      }
      if (new_group) {
        painter.DrawBand(*group, y, pipeline);
        y += group->height;
        // The key is stored only when a header is drawn, so each record is compared with the key
        // its group header printed.
        current_group = group_key();
        in_group = true;
      }
      painter.DrawBand(*detail, y, pipeline);
      y += detail->height;
    }
    pipeline->Next();
    if (!detail) break;  // without a detail band one page says it all
  }
  end_page();
  // Each start_page is matched by exactly one end_page, so the count equals the pages shown.
  return pages;
}

}  // namespace report
