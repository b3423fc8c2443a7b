// Rendering a page through a template of about 20 KB with 30 tags (20 controls
// of several kinds and 10 tags for the unknown-tag handler), as the server
// renders it on every GET: template from the cache (the file is checked for
// changes each time), controls rendered, load-time script written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "web/page/iw.h"
#include "web/page/page_engine.h"

namespace {

// Test form with twenty controls ctl0 to ctl19, cycling by i % 4 through edit, button, label and
// memo, so five of each kind.
class Tfbench : public web::TIWAppForm {
 public:
  explicit Tfbench(web::TIWApplication* app) : TIWAppForm(app) {
    for (int i = 0; i < 20; ++i) {
      std::string name = "ctl" + std::to_string(i);
      switch (i % 4) {
        case 0: {
          auto* e = new web::TIWEdit(this, name);
          e->Css = "form-control";
          // The quote, ampersand and angle brackets give the render characters that HTML treats
          // specially.
          e->Text = "valor \"" + std::to_string(i) + "\" & <texto>";
          break;
        }
        case 1: {
          auto* b = new web::TIWButton(this, name);
          b->OnAsyncClick = [](web::TObject*, web::TStringList*) {};
          break;
        }
        case 2: {
          auto* l = new web::TIWLabel(this, name);
          l->Caption = "Digite a Pesquisa no espaço acima";
          break;
        }
        default: {
          auto* m = new web::TIWMemo(this, name);
          m->Text = std::string(200, 'x');
          break;
        }
      }
    }
    // The EXTRA tags match no control and land here; each renders as a table row holding the tag's
    // name.
    IWTemplateProcessorHTML1->OnUnknownTag = [](const std::string& name, std::string& value) {
      value = "<tr><td>" + name + "</td></tr>";
    };
  }
};

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "web_page_render_bench";
  std::filesystem::create_directories(dir / "Templates");
  std::string html =
      "<!DOCTYPE html>\n<html><head><title>Bench</title>"
      "<link rel=\"stylesheet\" href=\"../files/a.css\"></head><body>\n";
  std::string filler =
      "<div class=\"row\"><div class=\"col-md-6\"><p>Texto de preenchimento da página de teste, "
      "com acentuação e <b>marcação</b> comum.</p></div></div>\n";
  int tag = 0;
  // Appends filler and inserts tag k once the text passes (k + 1) * 600 bytes, e.g. the tenth tag
  // after 6000 bytes, with at most one tag per filler block.
  while (html.size() < 20 * 1024 - 200) {
    html += filler;
    if (tag < 30 && html.size() > static_cast<std::size_t>(tag + 1) * 600) {
      html += tag < 20 ? "{%CTL" + std::to_string(tag) + "%}\n"
                       : "{%EXTRA" + std::to_string(tag) + "%}\n";
      ++tag;
    }
  }
  // Appends at the end any tags the size limit left unplaced, so the template always holds 30.
  while (tag < 30) {
    html += "{%EXTRA" + std::to_string(tag) + "%}\n";
    ++tag;
  }
  html += "</body></html>\n";
  std::ofstream(dir / "Templates" / "fbench.html") << html;
  std::printf("template: %zu bytes, %d tags\n", html.size(), tag);

  // The application path is set before the application and form exist, pointing at the folder
  // whose Templates holds the file.
  web::SetApplicationPath(dir.string());
  auto app = std::make_unique<web::TIWApplication>();
  web::CurrentApplicationScope scope(app.get());
  auto* page = new Tfbench(app.get());
  page->Show();

  std::string out;
  std::vector<double> samples;
  for (int i = 0; i < 5000; ++i) {
    out.clear();
    // Queued before the timer starts, so every render has a load-time script to write.
    page->AddToInitProc("inicio();");
    auto t0 = webpagebench::Clock::now();
    web::PageEngine::RenderPage(*app, *page, out);
    auto t1 = webpagebench::Clock::now();
    // The first 200 renders warm up and are dropped, leaving 4800 samples.
    if (i >= 200) samples.push_back(webpagebench::Micros(t1 - t0));
  }
  std::printf("rendered page: %zu bytes\n", out.size());
  int rc = webpagebench::Report("template rendering (20 KB, 30 tags)", samples, 200.0);
  app.reset();
  std::filesystem::remove_all(dir);
  return rc;
}
