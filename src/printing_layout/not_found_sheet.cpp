/*
 * Builds the single-band layout of the not-available page: a filled, framed box with three centred
 * lines taken from the header's text constants, the frame added before the texts.
 */
#include "printing_layout/not_found_sheet.h"

#include "printing_layout/record_sheet_layout.h"

namespace printing {
namespace {

report::Label Text(const char* name, double top, const char* caption, double size, bool bold,
                   int colour) {
  report::Label l;
  l.name = name;
  // A full-width box of 197.3 mm whose height is half the point size: 20 pt gives 10 mm and 11 pt
  // gives 5.5 mm. Centred alignment does the horizontal placing.
  l.box = report::Box{0, top, 197.3, size * 0.5};
  l.caption = caption;
  l.font.family = "Arial";
  l.font.size = size;
  l.font.bold = bold;
  l.font.colour = colour;
  l.align = report::Align::Center;
  l.auto_size = false;
  return l;
}

}  // namespace

report::Layout NotFoundLayout() {
  report::Layout l;
  l.name = "FichaNaoDisponivel";
  l.printer.document_name = kNotFoundTitle;
  l.outline.page_nodes = false;
  l.thumbnails.enabled = false;
  l.thumbnails.visible = false;

  report::Band header;
  header.kind = report::BandKind::Header;
  header.name = "Aviso";
  header.height = 60;
  report::Shape frame;
  frame.name = "Moldura";
  // The frame is 20 mm in from each side of the 197.3 mm width (20 + 157.3 + 20) and runs from 10
  // to 52 mm, enclosing the texts at 18, 32 and 39 mm.
  frame.box = report::Box{20, 10, 157.3, 42};
  frame.pen_colour = kFrameColour;
  frame.pen_width = 1;
  frame.brush_colour = kStripeColour;
  header.elements.push_back(frame);
  header.elements.push_back(Text("Titulo", 18, kNotFoundTitle, 20, true, 0x333333));
  header.elements.push_back(Text("Motivo", 32, kNotFoundReason, 11, false, 0x333333));
  header.elements.push_back(Text("Conselho", 39, kNotFoundAdvice, 11, false, 0x555555));
  l.bands.push_back(std::move(header));
  return l;
}

}  // namespace printing
