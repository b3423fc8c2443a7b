// report_bench [iterations]
//
// Times one record sheet from the data pipeline to the renamed PDF file
// (Report::PrintReport with the built-in layout), and a bare cairo page that
// draws the same texts, shapes and picture straight into a PDF file with no
// layout model, no pipeline, no formatting and no rename. Prints the medians
// and their ratio; targets: <= 20 ms and <= 2x the bare page.
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "printing_layout/record_sheet_layout.h"
#include "report/cairo_handles.h"
#include "report/jpeg.h"
#include "report/memory_pipeline.h"
#include "report/page_renderer.h"
#include "report/report.h"
#include "../timing.h"

namespace {


report::MemoryPipeline::Record Sample() {
  return {{"NOME", std::string("Maria Aparecida dos Santos Oliveira")},
          {"PRONTUARIO", std::int64_t{10234}},
          {"IDADE", std::int64_t{47}},
          {"DATA", report::Date{2024, 3, 7}},
          {"HORA", report::Time{8, 5, 0}},
          {"CONVENIO", std::string("Unimed")},
          {"PROFISSAO", std::string("Professora")},
          {"NATURALIDADE", std::string("Belo Horizonte")},
          {"DATANASC", report::Date{1976, 11, 2}},
          {"SEXO", std::string("F")},
          {"CIDADE", std::string("Contagem")},
          {"UF", std::string("MG")},
          {"CEP", std::string("32017-090")},
          {"FONE", std::string("(31) 3391-2020")},
          {"CELULAR", std::string("(31) 99876-5432")},
          {"EMAIL", std::string("maria.oliveira@example.com.br")},
          {"INDICADOPOR", std::string("Dr. Paulo Mendes")},
          {"ACOMPANHANTE", std::string("Joaquim Barbosa Lima")},
          {"PAI", std::string("Antônio Ferreira dos Santos")},
          {"MAE", std::string("Luzia Aparecida dos Santos")},
          {"CONJUGE", std::string("José Carlos Oliveira")}};
}

// One drawing step of the bare page, in points, texts already formatted.
struct Op {
  // Picks the branch of BarePage's switch that draws this step.
  enum Kind { kText, kFill, kStroke, kRule, kPicture } kind;
  double x, y, w, h;
  std::string text;
  bool bold = false;
  // Grey level from 0 to 1, used for all three RGB channels. It is 0 (black) for texts and
  // pictures.
  double grey = 0;
};

// Walks the bands from top to bottom. band_top starts at the top margin and grows by each band's
// height, so each element's box is placed relative to its own band's top and the left margin. For
// example, a top margin of 10 and band heights of 30 and 50 give band tops of 10, 40 and 90 before
// MmToPt converts them.
std::vector<Op> BareOps(const report::Layout& layout, const report::MemoryPipeline::Record& rec) {
  std::vector<Op> ops;
  double band_top = layout.printer.margins.top;
  const double left = layout.printer.margins.left;
  for (const auto& band : layout.bands) {
    for (const auto& e : band.elements) {
      std::visit(
          [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const double px = report::MmToPt(left + x.box.left),
                         py = report::MmToPt(band_top + x.box.top);
            const double pw = report::MmToPt(x.box.width), ph = report::MmToPt(x.box.height);
            if constexpr (std::is_same_v<T, report::Label>) {
              ops.push_back({Op::kText, px, py, pw, ph, x.caption, x.font.bold});
            } else if constexpr (std::is_same_v<T, report::DataText>) {
              // The field must be in the record. Formatting happens here, once, before any timing,
              // so the bare page's timed runs never pay for it.
              const std::string s = report::FormatValue(rec.at(x.field), x.display_format);
              ops.push_back({Op::kText, px, py, pw, ph, s, false});
            } else if constexpr (std::is_same_v<T, report::Shape>) {
              // A shape with a brush colour becomes a fill, and any other shape becomes an
              // outline. The grey is one of these two fixed values whatever the shape's actual
              // colour.
              ops.push_back({x.brush_colour ? Op::kFill : Op::kStroke, px, py, pw, ph, "", false,
                             x.brush_colour ? 247 / 255.0 : 197 / 255.0});
            } else if constexpr (std::is_same_v<T, report::Line>) {
              ops.push_back({Op::kRule, px, py, pw, ph, "", false, 197 / 255.0});
            } else {
              // Any element type not matched above, not only pictures, becomes a picture step.
              ops.push_back({Op::kPicture, px, py, pw, ph, "", false, 0});
            }
          },
          e);
    }
    band_top += band.height;
  }
  return ops;
}

// Cairo's stream callback. The closure is the FILE* passed at surface creation. A short write
// returns CAIRO_STATUS_WRITE_ERROR, which cairo then carries as the surface's error status.
cairo_status_t WriteFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

void BarePage(const std::vector<Op>& ops, const std::string& jpeg, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // The page size is given to cairo in points, the same unit as the Op coordinates.
  report::CairoSurface surface(cairo_pdf_surface_create_for_stream(WriteFile, f, 595.276, 841.89));
  report::Cairo cr(cairo_create(surface.get()));
  report::PangoContextPtr ctx(pango_cairo_create_context(cr.get()));
  // At 72 dpi a font point equals one cairo user unit, so "Arial 8" comes out 8 points high on the
  // PDF page.
  pango_cairo_context_set_resolution(ctx.get(), 72);
  // One layout is reused for every text step, and only its font and text change per step.
  report::PangoLayoutPtr pl(pango_layout_new(ctx.get()));
  report::FontDescription regular(pango_font_description_from_string("Arial 8"));
  report::FontDescription bold(pango_font_description_from_string("Arial Bold 8"));
  // The picture is decoded inside BarePage, so every timed run of the bare page includes decoding
  // the JPEG.
  report::CairoSurface picture = report::DecodeJpeg(jpeg);
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::kText:
        if (op.text.empty()) break;
        pango_layout_set_font_description(pl.get(), op.bold ? bold.get() : regular.get());
        pango_layout_set_text(pl.get(), op.text.data(), static_cast<int>(op.text.size()));
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        // pango_cairo_show_layout draws with the layout's top-left corner at the current point, so
        // the text starts at the box's top-left.
        cairo_move_to(cr.get(), op.x, op.y);
        pango_cairo_show_layout(cr.get(), pl.get());
        break;
      case Op::kFill:
        cairo_set_source_rgb(cr.get(), op.grey, op.grey, op.grey);
        cairo_rectangle(cr.get(), op.x, op.y, op.w, op.h);
        cairo_fill(cr.get());
        break;
      case Op::kStroke:
        cairo_set_source_rgb(cr.get(), op.grey, op.grey, op.grey);
        cairo_set_line_width(cr.get(), 0.75);
        cairo_rectangle(cr.get(), op.x, op.y, op.w, op.h);
        cairo_stroke(cr.get());
        break;
      case Op::kRule:
        cairo_set_source_rgb(cr.get(), op.grey, op.grey, op.grey);
        cairo_set_line_width(cr.get(), 0.75);
        cairo_move_to(cr.get(), op.x, op.y);
        // Draws a vertical stroke at op.x from op.y down to op.y + op.h. op.w is not used here.
        cairo_line_to(cr.get(), op.x, op.y + op.h);
        cairo_stroke(cr.get());
        break;
      case Op::kPicture:
        cairo_save(cr.get());
        cairo_translate(cr.get(), op.x, op.y);
        // Scales the image so that it exactly fills the w×h box. For example, a 200-pixel-wide
        // image in a 100-point box gives an x scale of 0.5. The save/restore pair keeps the
        // transform from leaking into later steps.
        cairo_scale(cr.get(), op.w / cairo_image_surface_get_width(picture.get()),
                    op.h / cairo_image_surface_get_height(picture.get()));
        cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        break;
    }
  }
  // The order matters. The page is emitted, the context is released, and finishing the surface
  // pushes the remaining PDF bytes through WriteFile. Only then is the FILE closed, since closing
  // earlier would cut off the output.
  cairo_show_page(cr.get());
  cr.reset();
  cairo_surface_finish(surface.get());
  std::fclose(f);
}

using bench::Median;
using bench::Pct;
using bench::Time;


}  // namespace

int main(int argc, char** argv) {
  // n is at least 5, so each of the five rounds below runs n / 5 ≥ 1 times. A non-numeric argument
  // gives 0 and so becomes 5. With the default of 200, each round runs 40 times, for 200 samples
  // per side.
  const int n = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
  char tmpl[] = "/tmp/report-bench-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable char array
  // rather than a string literal.
  const std::string dir = mkdtemp(tmpl);

  const report::Layout layout = printing::RecordSheetLayout();
  const auto record = Sample();
  report::MemoryPipeline data(printing::kRecordSheetPipeline, {record});
  data.CloseDataSource = true;
  report::Report sheet(layout);
  sheet.SetDataPipeline(&data);
  sheet.DeviceType = "pdf";
  sheet.AllowPrintToFile = true;
  sheet.TextFileName = dir + "/consulta-1.pdf";
  // The bare page's steps are built once from the same layout and record, outside every timed
  // loop.
  const std::vector<Op> ops = BareOps(layout, record);
  const std::string jpeg(printing::ClinicLogoJpeg());
  const std::string bare_path = dir + "/bare.pdf";

  // Warm up fonts and caches once, as a running server has them.
  sheet.PrintReport();
  BarePage(ops, jpeg, bare_path);

  std::vector<double> engine, bare;
  // Interleave the two so both see the same machine conditions.
  for (int round = 0; round < 5; ++round) {
    // Each call adds n / 5 durations, for example 40 for n = 200. Leftover runs from a remainder
    // are dropped, so n = 7 gives only 5 samples per side.
    auto e = Time(n / 5, [&] { sheet.PrintReport(); });
    auto b = Time(n / 5, [&] { BarePage(ops, jpeg, bare_path); });
    engine.insert(engine.end(), e.begin(), e.end());
    bare.insert(bare.end(), b.begin(), b.end());
  }
  // Time already sorts each batch, but the concatenated rounds are not sorted as a whole, so they
  // are sorted again here.
  std::sort(engine.begin(), engine.end());
  std::sort(bare.begin(), bare.end());
  const double ratio = Median(engine) / Median(bare);
  std::printf(
      "record sheet, pipeline to renamed file: median %.2f ms  p90 %.2f ms  (%zu runs, %zu "
      "bytes)\n",
      Median(engine), Pct(engine, 0.9), engine.size(),
      static_cast<size_t>(std::filesystem::file_size(sheet.TextFileName)));
  std::printf("bare cairo page, same texts and shapes: median %.2f ms  p90 %.2f ms  (%zu bytes)\n",
              Median(bare), Pct(bare, 0.9),
              static_cast<size_t>(std::filesystem::file_size(bare_path)));
  std::printf("ratio %.2f  (targets: <= 20 ms: %s, <= 2x: %s)\n", ratio,
              Median(engine) <= 20 ? "met" : "MISSED", ratio <= 2 ? "met" : "MISSED");
  // Removes the temporary directory with both PDFs.
  std::filesystem::remove_all(dir);
  return 0;
}
