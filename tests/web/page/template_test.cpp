// Template processor: naming rule, tags, unknown-tag handler, head injection,
// submit form, "../files/" rewrite, unplaced controls, default layout, cache.
#include <initializer_list>
#include <string_view>
#include <thread>

#include "page_fixture.h"
#include "rtl/strings.h"

namespace webpagetest {
namespace {

// Maps to fsample.html. The button has an async handler so async events can target it. edhidden is
// left out of the templates that test placement, and EDVISIBLE is named in upper case for the
// case-insensitive lookup.
class Tfsample : public web::TIWAppForm {
 public:
  explicit Tfsample(web::TIWApplication* app) : TIWAppForm(app) {
    btnimprimir = new web::TIWButton(this, "btnimprimir");
    btnimprimir->OnAsyncClick = [](web::TObject*, web::TStringList*) {};
    edhidden = new web::TIWEdit(this, "edhidden");
    edhidden->Text = "nao-colocado";
    edvisible = new web::TIWEdit(this, "EDVISIBLE");
  }
  web::TIWButton* btnimprimir;
  web::TIWEdit* edhidden;
  web::TIWEdit* edvisible;
};

// Its name starts with a lower-case t, and ClassName keeps it that way.
class tlowercase : public web::TIWAppForm {
 public:
  using TIWAppForm::TIWAppForm;
};

// Each text is in `html`, after the one before it.
void ExpectInOrder(const std::string& html, std::initializer_list<std::string_view> texts) {
  std::size_t from = 0;
  for (std::string_view text : texts) {
    std::size_t at = html.find(text, from);
    ASSERT_NE(at, std::string::npos) << "missing, or not after what comes before it: " << text
                                     << "\n" << html;
    // The search goes on after the end of the previous match. With html "ba" and texts "a", "b",
    // the "a" is found at 1, the search resumes at 2, and "b" is missing.
    from = at + text.size();
  }
}

std::string RenderSample(web::TIWApplication& app, Tfsample** out = nullptr) {
  // The page is built on the application and never deleted here. Show makes it active, so the GET
  // that follows renders it, and out hands back the pointer so tests can read its controls.
  auto* page = new Tfsample(&app);
  page->Show();
  if (out) *out = page;
  web::Request r;
  r.method = "GET";
  r.path = "/";
  return app.Handle(r).body;
}

TEST(TemplateNaming, DropsOneLeadingTInEitherCase) {
  // Only one leading T or t is dropped: "TTx" gives "Tx.html", and "fsemT", which has none, keeps
  // every letter.
  const std::pair<const char*, const char*> cases[] = {{"Tfprincipal", "fprincipal.html"},
                                                       {"tfconf", "fconf.html"},
                                                       {"Tfpesqpacientes", "fpesqpacientes.html"},
                                                       {"fsemT", "fsemT.html"},
                                                       {"TTx", "Tx.html"}};
  for (const auto& [cls, file] : cases) EXPECT_EQ(web::TemplateFileNameFor(cls), file) << cls;
}

TEST_F(PageTest, ClassNameComesFromTheCxxClassWithoutNamespaces) {
  auto* a = new Tfsample(app_.get());
  auto* b = new tlowercase(app_.get());
  EXPECT_EQ(a->ClassName(), "Tfsample");
  EXPECT_EQ(b->ClassName(), "tlowercase");
}

TEST_F(PageTest, TagInAnotherCasePlacesTheControl) {
  WriteTemplate("fsample.html",
                "<html><body><p>{%BTNIMPRIMIR%}</p><p>{% EdVisible %}</p></body></html>");
  std::string html = RenderSample(*app_);
  EXPECT_NE(html.find("<p><input type=\"button\" id=\"BTNIMPRIMIR\""), std::string::npos) << html;
  EXPECT_NE(html.find("<p><input type=\"text\" id=\"EDVISIBLE\""), std::string::npos) << html;
}

TEST_F(PageTest, UnknownTagWithoutHandlerDisappears) {
  WriteTemplate("fsample.html", "<html><body>[{%NOSUCHTAG%}]</body></html>");
  std::string html = RenderSample(*app_);
  // The tag is replaced by nothing, leaving just the brackets.
  EXPECT_NE(html.find("[]"), std::string::npos);
  EXPECT_EQ(html.find("NOSUCHTAG"), std::string::npos);
}

TEST_F(PageTest, UnknownTagHandlerGetsNameAsWrittenAndEmptyValue) {
  WriteTemplate("fsample.html",
                "<html><body>[{%GridPesq%}][{%EMPTY%}][{%btnimprimir%}]</body></html>");
  auto* page = new Tfsample(app_.get());
  std::vector<std::string> seen;
  // The handler gets the name as written in the template and an empty value that it may fill in.
  // Tags that name controls never reach it.
  page->IWTemplateProcessorHTML1->OnUnknownTag = [&](const std::string& name, std::string& value) {
    seen.push_back(name + "=" + value);
    if (rtl::UpperAscii(name) == "GRIDPESQ") value = "<tr><td>1</td></tr>";
  };
  page->Show();
  std::string html = Get().body;
  EXPECT_EQ(seen, (std::vector<std::string>{"GridPesq=", "EMPTY="}));  // controls do not reach it
  EXPECT_NE(html.find("[<tr><td>1</td></tr>][][<input"), std::string::npos) << html;
}

TEST_F(PageTest, HeadInjectionComesBeforeTheTemplatesOwnHead) {
  WriteTemplate("fsample.html",
                "<!DOCTYPE html><html><head lang=\"pt\"><title>Minha</title>"
                "<link rel=\"stylesheet\" href=\"/lib/bootstrap/css/bootstrap.min.css\"></head>"
                "<body></body></html>");
  // The framework's meta tag, CSS and scripts go right after the opening head tag, which keeps its
  // attributes, and before the template's own title.
  ExpectInOrder(RenderSample(*app_),
                {"<head lang=\"pt\">", "<meta charset=\"utf-8\">", "/css/iw.css",
                 "/lib/jquery/jquery.min.js", "/js/iw.js", "<title>Minha</title>"});
}

TEST_F(PageTest, PageTitleReplacesTheTemplateTitleOnlyWhenSet) {
  WriteTemplate("fsample.html", "<html><head><title>Do modelo</title></head><body></body></html>");
  std::string html = RenderSample(*app_);
  EXPECT_NE(html.find("<title>Do modelo</title>"), std::string::npos);
  app_->ActiveForm()->Title = "Da <página>";
  html = Get().body;
  // The page Title is HTML-escaped when it replaces the template's title.
  EXPECT_NE(html.find("<title>Da &lt;página&gt;</title>"), std::string::npos) << html;
}

TEST_F(PageTest, BodyContentIsWrappedInTheSubmitForm) {
  WriteTemplate("fsample.html",
                "<html><head></head><body class=\"x\"><div "
                "id=\"conteudo\">{%btnimprimir%}</div></body></html>");
  std::string html = RenderSample(*app_);
  // The form opens right after the body tag, and the IW.start script comes after the form but
  // before the closing body tag.
  EXPECT_NE(html.find("<body class=\"x\"><form id=\"IWFORM\""), std::string::npos) << html;
  ExpectInOrder(html, {"<form id=\"IWFORM\"", "<div id=\"conteudo\">", "</form>", "IW.start(",
                       "</body>"});
  EXPECT_NE(html.find("action=\"/$/submit\""), std::string::npos);
}

TEST_F(PageTest, TemplateWithoutHeadOrBodyStillGetsInjectionAndForm) {
  WriteTemplate("fsample.html", "<p>{%btnimprimir%}</p>");
  std::string html = RenderSample(*app_);
  // With no head in the template, one is created at the very start of the output.
  EXPECT_EQ(html.find("<head>"), 0u) << html;
  ExpectInOrder(html, {"/js/iw.js", "<form", "id=\"BTNIMPRIMIR\"", "</form>"});
}

TEST_F(PageTest, FilesPathsInAttributesAreRewritten) {
  WriteTemplate(
      "fsample.html",
      "<html><head><link href=\"../files/css/a.css\" rel=stylesheet>"
      "<script src='../files/js/b.js'></script></head>"
      "<body style=\"background:url(../files/img/c.png)\"><img src=../files/d.png>"
      "<p>texto ../files/e.txt</p><script>var p = \"../files/f.js\";</script></body></html>");
  std::string html = RenderSample(*app_);
  EXPECT_NE(html.find("href=\"/files/css/a.css\""), std::string::npos);
  EXPECT_NE(html.find("src='/files/js/b.js'"), std::string::npos);
  EXPECT_NE(html.find("url(/files/img/c.png)"), std::string::npos);
  EXPECT_NE(html.find("src=/files/d.png"), std::string::npos);
  EXPECT_NE(html.find("texto ../files/e.txt"), std::string::npos);  // text, not an attribute
  EXPECT_NE(html.find("\"../files/f.js\""), std::string::npos);     // script text
}

TEST_F(PageTest, ControlNotPlacedIsNotRenderedAndNotPosted) {
  WriteTemplate("fsample.html", "<html><body>{%btnimprimir%}{%edvisible%}</body></html>");
  Tfsample* page = nullptr;
  std::string html = RenderSample(*app_, &page);
  EXPECT_EQ(html.find("EDHIDDEN"), std::string::npos);
  // The post carries values for both edits, but only the placed one takes its value.
  Async("BTNIMPRIMIR.DoOnAsyncClick", {{"EDHIDDEN", "posted"}, {"EDVISIBLE", "ok"}});
  EXPECT_EQ(page->edhidden->Text, "nao-colocado");
  EXPECT_EQ(page->edvisible->Text, "ok");
  // Nor can it raise an event.
  EXPECT_EQ(Async("EDHIDDEN.DoOnAsyncClick").status, 400);
}

TEST_F(PageTest, SameTagTwiceRendersTheControlOnce) {
  WriteTemplate("fsample.html", "<html><body>{%btnimprimir%}|{%BTNIMPRIMIR%}</body></html>");
  std::string html = RenderSample(*app_);
  // The second tag for the same control renders nothing.
  EXPECT_EQ(Count(html, "id=\"BTNIMPRIMIR\""), 1);
}

TEST_F(PageTest, MissingTemplateUsesTheDefaultLayoutAtDesignPositions) {
  // No fsample.html is written, so the default layout is used; it places every control at its Left
  // and Top.
  auto* page = new Tfsample(app_.get());
  page->btnimprimir->Left = 120;
  page->btnimprimir->Top = 48;
  page->Show();
  std::string html = Get().body;
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<form id=\"IWFORM\""), std::string::npos);
  EXPECT_NE(html.find("style=\"left:120px;top:48px\"><input type=\"button\" id=\"BTNIMPRIMIR\""),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("id=\"EDHIDDEN\""), std::string::npos);  // every control is laid out
  EXPECT_NE(html.find("IW.start("), std::string::npos);
}

TEST_F(PageTest, EditedTemplateIsReadAgain) {
  WriteTemplate("fsample.html", "<html><body>primeiro</body></html>");
  std::string html = RenderSample(*app_);
  EXPECT_NE(html.find("primeiro"), std::string::npos);
  // The pause and the longer text make the second write differ from the first in both time stamp
  // and size.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteTemplate("fsample.html", "<html><body>segundo, maior</body></html>");
  html = Get().body;
  EXPECT_NE(html.find("segundo, maior"), std::string::npos);
  // With the template gone, the page falls back to the default layout, which the iw-layout marker
  // shows.
  std::filesystem::remove(dir_ / "Templates" / "fsample.html");
  html = Get().body;
  EXPECT_NE(html.find("iw-layout"), std::string::npos);  // default layout again
}

TEST(TemplateParse, BracesThatAreNotTagsStayText) {
  // Only {%A%} is a tag. A name with a space inside and an empty name both stay as text.
  auto t = web::ParseTemplate("<body>a {% x y %} {%%} {%A%}b</body>");
  std::string text;
  int tags = 0;
  for (const auto& s : t->segments) {
    if (s.kind == web::TemplateSegment::kText) text += s.text;
    if (s.kind == web::TemplateSegment::kTag) ++tags;
  }
  EXPECT_EQ(tags, 1);
  EXPECT_NE(text.find("{% x y %} {%%}"), std::string::npos);
}

}  // namespace
}  // namespace webpagetest
