/*
 * Renders a layout into an in-memory PDF through a cairo stream surface and then hands the bytes
 * to an AtomicFile. PrintPdf validates the layout and opens the target before drawing. It sizes
 * the pages from the paper, lets RenderPages draw, adds the outline once the page count is known,
 * and writes and commits only after cairo has finished without an error.
 */
#include "report/pdf_device.h"

#include <cairo-pdf.h>

#include "report/atomic_file.h"
#include "report/cairo_handles.h"
#include "report/error.h"
#include "report/page_renderer.h"

namespace report {
namespace {

// cairo hands the PDF over in small pieces; it is gathered in memory and
// written in one go (a record sheet is a few tens of kilobytes).
cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  // closure is the std::string passed to cairo_pdf_surface_create_for_stream below; returning
  // success every time means a write never fails.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Check(cairo_surface_t* s, const std::string& path) {
  const cairo_status_t st = cairo_surface_status(s);
  if (st != CAIRO_STATUS_SUCCESS)
    throw Error("Falha ao gerar o PDF " + path + ": " + cairo_status_to_string(st) + ".");
}

}  // namespace

int PrintPdf(const Layout& layout, DataPipeline* pipeline, const std::string& path) {
  if (path.empty()) throw Error("Falta o nome do arquivo PDF a gravar.");
  ValidateLayout(layout);
  // Open the target's folder first: a wrong path fails before any work.
  AtomicFile file(path);

  const Paper& paper = layout.printer.paper;
  // Landscape swaps the sides: A4 at 210 x 297 mm gives w = 297 mm ≈ 841.9 pt and h = 210 mm ≈
  // 595.3 pt.
  const double w = MmToPt(paper.landscape ? paper.height : paper.width);
  const double h = MmToPt(paper.landscape ? paper.width : paper.height);
  std::string pdf;
  pdf.reserve(64 * 1024);
  int pages = 0;
  {
    CairoSurface surface(cairo_pdf_surface_create_for_stream(Collect, &pdf, w, h));
    Check(surface.get(), path);
    cairo_pdf_surface_restrict_to_version(surface.get(), CAIRO_PDF_VERSION_1_5);
    const std::string& title = layout.printer.document_name;
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    if (layout.thumbnails.enabled)
      cairo_pdf_surface_set_thumbnail_size(surface.get(), static_cast<int>(w / 5),
                                           static_cast<int>(h / 5));

    pages = RenderPages(layout, pipeline, surface.get());

    if (layout.outline.enabled && pages > 0) {
      int parent = CAIRO_PDF_OUTLINE_ROOT;
      // With report_node the page nodes hang under an open node carrying the title; without it
      // they sit at the outline's root.
      if (layout.outline.report_node)
        parent = cairo_pdf_surface_add_outline(surface.get(), CAIRO_PDF_OUTLINE_ROOT, title.c_str(),
                                               "page=1", CAIRO_PDF_OUTLINE_FLAG_OPEN);
      if (layout.outline.page_nodes) {
        for (int p = 1; p <= pages; ++p) {
          const std::string name = "Página " + std::to_string(p);
          const std::string dest = "page=" + std::to_string(p);
          cairo_pdf_surface_add_outline(surface.get(), parent, name.c_str(), dest.c_str(),
                                        static_cast<cairo_pdf_outline_flags_t>(0));
        }
      }
    }
    // Finishing flushes the last output through Collect, so pdf is complete only after this and
    // the status check that follows.
    cairo_surface_finish(surface.get());
    Check(surface.get(), path);
  }
  file.Write(pdf);
  file.Commit();
  return pages;
}

}  // namespace report
