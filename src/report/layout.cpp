/*
 * Checks a Layout before printing. ValidateLayout applies the paper, margin and device rules, then
 * walks every band and element. CheckBox and CheckFont cover the shared parts, and a compile-time
 * branch on the element type adds the rules for each kind. Last, it checks that the band heights
 * fit between the top and bottom margins. The first broken rule throws report::Error with a
 * message naming the band or element.
 */
#include "report/layout.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "report/error.h"

namespace report {
namespace {

// Slack for rounding when band heights are compared with the printable height.
constexpr double kEpsilon = 1e-6;

// Three decimals for millimetre values in messages, e.g. 284.3 becomes "284.300".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

bool ColourOk(int c) {
  return c >= 0 && c <= 0xFFFFFF;
}

void CheckBox(const std::string& name, const Box& b) {
  // Rejects NaN and infinity in any position or size; negative left and top are allowed.
  for (double v : {b.left, b.top, b.width, b.height})
    if (!std::isfinite(v)) throw Error("Elemento " + name + ": posição ou tamanho inválido.");
  if (b.width < 0 || b.height < 0)
    throw Error("Elemento " + name + ": largura e altura não podem ser negativas.");
}

void CheckFont(const std::string& name, const Font& f) {
  if (f.family.empty()) throw Error("Elemento " + name + ": fonte sem nome.");
  // Written as a negation so that a NaN size fails too, as do the other !(x > 0) tests below.
  if (!(f.size > 0 && f.size < 500))
    throw Error("Elemento " + name + ": tamanho de fonte inválido.");
  if (!ColourOk(f.colour)) throw Error("Elemento " + name + ": cor inválida.");
}

}  // namespace

const std::string& ElementName(const Element& e) {
  // Every element kind has a name member, so one generic lambda serves all five.
  return std::visit([](const auto& x) -> const std::string& { return x.name; }, e);
}

void ValidateLayout(const Layout& layout) {
  const auto& p = layout.printer;
  if (!(p.paper.width > 0 && p.paper.height > 0)) throw Error("Tamanho de papel inválido.");
  const auto& m = p.margins;
  for (double v : {m.top, m.bottom, m.left, m.right})
    if (!(v >= 0)) throw Error("Margens inválidas.");
  // Landscape swaps the paper sides: A4 landscape is 297 mm wide and 210 mm high.
  const double page_w = p.paper.landscape ? p.paper.height : p.paper.width;
  const double page_h = p.paper.landscape ? p.paper.width : p.paper.height;
  const double printable_w = page_w - m.left - m.right;
  const double printable_h = page_h - m.top - m.bottom;
  if (printable_w <= 0 || printable_h <= 0) throw Error("As margens não deixam espaço na página.");
  if (layout.passes != 1 && layout.passes != 2)
    throw Error("O relatório faz uma ou duas passagens.");
  if (layout.columns != 1) throw Error("O relatório imprime em uma coluna só.");
  if (layout.pdf.embed_fonts != "subset")
    throw Error("O dispositivo PDF só grava fontes embutidas como subconjunto.");
  if (layout.pdf.encrypt) throw Error("O dispositivo PDF não cifra arquivos.");

  // fixed collects header, footer and group header heights, detail the detail band's; both must
  // fit on one page together.
  double fixed = 0, detail = 0;
  std::set<BandKind> kinds;
  std::set<std::string> names;
  for (const Band& band : layout.bands) {
    // A second band of a kind already seen, such as a second header, is refused.
    if (!kinds.insert(band.kind).second)
      throw Error("Banda " + band.name + ": o relatório já tem uma banda desse tipo.");
    if (!(band.height > 0) || !std::isfinite(band.height))
      throw Error("Banda " + band.name + ": altura inválida.");
    if (band.background && !ColourOk(*band.background))
      throw Error("Banda " + band.name + ": cor de fundo inválida.");
    if (band.kind == BandKind::GroupHeader && band.group_field.empty())
      throw Error("Banda " + band.name + ": falta o campo que separa os grupos.");
    (band.kind == BandKind::Detail ? detail : fixed) += band.height;
    for (const Element& e : band.elements) {
      const std::string& name = ElementName(e);
      if (name.empty()) throw Error("Banda " + band.name + ": elemento sem nome.");
      // names spans all bands, so element names must be unique in the whole layout, not just
      // within a band.
      if (!names.insert(name).second) throw Error("Elemento " + name + " repetido.");
      std::visit(
          [&](const auto& x) {
            CheckBox(name, x.box);
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Label>) {
              CheckFont(name, x.font);
            } else if constexpr (std::is_same_v<T, DataText>) {
              CheckFont(name, x.font);
              if (x.field.empty()) throw Error("Elemento " + name + ": falta o campo.");
              // Exact string comparison: a data text must name the same pipeline the report walks.
              if (x.pipeline != layout.pipeline)
                throw Error("Elemento " + name + ": usa os dados \"" + x.pipeline +
                            "\", mas o relatório lê \"" + layout.pipeline + "\".");
            } else if constexpr (std::is_same_v<T, Shape>) {
              if ((x.pen_colour && !ColourOk(*x.pen_colour)) ||
                  (x.brush_colour && !ColourOk(*x.brush_colour)))
                throw Error("Elemento " + name + ": cor inválida.");
              if (!(x.pen_width >= 0)) throw Error("Elemento " + name + ": espessura inválida.");
            } else if constexpr (std::is_same_v<T, Line>) {
              if (!ColourOk(x.colour)) throw Error("Elemento " + name + ": cor inválida.");
              if (!(x.weight > 0)) throw Error("Elemento " + name + ": espessura inválida.");
            } else if constexpr (std::is_same_v<T, Image>) {
              if (x.jpeg.empty()) throw Error("Elemento " + name + ": imagem vazia.");
            }
          },
          e);
    }
  }
  // Example: A4 portrait with 6.35 mm margins leaves 297 - 12.7 = 284.3 mm, so bands adding up to
  // 290 mm fail.
  if (fixed + detail > printable_h + kEpsilon)
    throw Error("As bandas (" + Num(fixed + detail) + " mm) não cabem na página (" +
                Num(printable_h) + " mm entre as margens).");
}

}  // namespace report
