// Rendering of each control kind and of the control settings.
#include "fake_binding.h"
#include "page_fixture.h"
#include "rtl/strings.h"

namespace webpagetest {
namespace {

// An empty form subclass that gives each test a page to own its controls.
class Tfcontrols : public web::TIWAppForm {
 public:
  using TIWAppForm::TIWAppForm;
};

class ControlsTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Each test gets a fresh page built on the application that PageTest sets up.
    page = new Tfcontrols(app_.get());
  }
  // Renders one control as the page would.
  std::string Render(web::TIWControl* c) {
    web::RenderContext ctx;
    // Copies the two page settings that change control markup in these tests, hint and tab
    // handling, into the render context.
    ctx.show_hint = page->ShowHint;
    ctx.handle_tabs = page->HandleTabs;
    std::string out;
    c->RenderHTML(out, ctx);
    return out;
  }
  Tfcontrols* page = nullptr;
};

TEST_F(ControlsTest, ElementIdIsTheNameInCapitals) {
  // Each mixed-case name becomes an upper-case id and name; for example, btnImprimir gives
  // BTNIMPRIMIR.
  const char* names[] = {"memoobs", "btnImprimir", "EDCOD", "lk_tipo2"};
  for (const char* n : names) {
    auto* e = new web::TIWEdit(page, n);
    EXPECT_NE(
        Render(e).find(" id=\"" + rtl::UpperAscii(n) + "\" name=\"" + rtl::UpperAscii(n) + "\""),
        std::string::npos);
  }
}

TEST_F(ControlsTest, DuplicateNamesAreRefusedWithoutCase) {
  new web::TIWEdit(page, "edit1");
  // A name that differs only in case throws invalid_argument, and lookup by name also ignores
  // case.
  EXPECT_THROW(new web::TIWButton(page, "EDIT1"), std::invalid_argument);
  EXPECT_NE(page->FindControl("Edit1"), nullptr);
}

TEST_F(ControlsTest, EditSettings) {
  auto* e = new web::TIWEdit(page, "ednome");
  e->Text = "Ana \"<b>\" & D'Avila";
  e->Css = "form-control";
  e->MaxLength = 50;
  std::string html = Render(e);
  // The value attribute escapes the double quote, <, >, & and the apostrophe. data-iw-watch
  // appears because SubmitOnAsyncEvent is on by default.
  EXPECT_EQ(html,
            "<input type=\"text\" id=\"EDNOME\" name=\"EDNOME\" class=\"form-control\" "
            "value=\"Ana &quot;&lt;b&gt;&quot; &amp; D&#39;Avila\" maxlength=\"50\" "
            "data-iw-watch=\"1\">");
  // Turning SubmitOnAsyncEvent off drops data-iw-watch, and the other two settings add disabled
  // and readonly.
  e->SubmitOnAsyncEvent = false;
  e->ReadOnly = true;
  e->Enabled = false;
  html = Render(e);
  EXPECT_NE(html.find(" disabled"), std::string::npos);
  EXPECT_NE(html.find(" readonly"), std::string::npos);
  EXPECT_EQ(html.find("data-iw-watch"), std::string::npos);
}

// Every text input and memo carries a maxlength: its own, else its column's,
// else the default of its kind.
TEST_F(ControlsTest, TextInputsAndMemosAlwaysCarryAMaxLength) {
  auto ds = std::make_shared<FakeDataset>(
      std::vector<FakeDataset::Row>{{{"NOME", "Ana"}, {"VALOR", "150,00"}, {"OBS", ""}}});
  ds->max_lengths = {{"NOME", 60}, {"OBS", 200}};
  auto* edit = new web::TIWEdit(page, "e1");
  auto* memo = new web::TIWMemo(page, "m1");
  auto* nome = new web::TIWDBEdit(page, "e2");
  nome->DataSource = ds;
  nome->DataField = "NOME";
  auto* valor = new web::TIWDBEdit(page, "e3");
  valor->DataSource = ds;
  valor->DataField = "VALOR";
  auto* obs = new web::TIWDBMemo(page, "m2");
  obs->DataSource = ds;
  obs->DataField = "OBS";
  auto* unbound = new web::TIWDBMemo(page, "m3");
  // A plain edit gets 255 and a plain memo 4000. A bound control takes its column's length (60 or
  // 200). A column with no known length, such as VALOR, or a memo bound to no field falls back to
  // its kind's default.
  const std::pair<web::TIWControl*, const char*> cases[] = {
      {edit, " maxlength=\"255\""}, {memo, " maxlength=\"4000\""},
      {nome, " maxlength=\"60\""},  {valor, " maxlength=\"255\""},
      {obs, " maxlength=\"200\""},  {unbound, " maxlength=\"4000\""},
  };
  for (const auto& [control, expected] : cases)
    EXPECT_NE(Render(control).find(expected), std::string::npos)
        << control->Name() << ": " << Render(control);
  nome->MaxLength = 10;  // the control's own wins
  EXPECT_NE(Render(nome).find(" maxlength=\"10\""), std::string::npos);
}

TEST_F(ControlsTest, StyleRenderingOnOffAndHiddenInvisibleControls) {
  auto* e = new web::TIWEdit(page, "e");
  e->Width = 120;
  e->Height = 21;
  e->ZIndex = 3;
  // Width, height and z-index render in that order inside one style attribute.
  EXPECT_NE(Render(e).find("style=\"width:120px;height:21px;z-index:3;\""), std::string::npos);
  // SetStylesOff drops the whole style attribute. Turning RenderZIndex back on brings back z-index
  // alone.
  e->SetStylesOff();
  EXPECT_EQ(Render(e).find("style="), std::string::npos);
  e->StyleRenderOptions.RenderZIndex = true;  // as EDVALOR keeps it
  EXPECT_NE(Render(e).find("style=\"z-index:3;\""), std::string::npos);
  // An invisible control is still rendered, with display:none in its style.
  e->Visible = false;
  EXPECT_NE(Render(e).find("display:none;"), std::string::npos);
}

TEST_F(ControlsTest, HtmlTagHookAttributesComeFirstAndScriptEventsAreEscaped) {
  auto* m = new web::TIWMemo(page, "memoobs");
  // Attributes the hook adds come before id in the tag, and the hook sees the tag name textarea.
  m->OnHTMLTag = [](web::TObject*, web::TIWHTMLTag* tag) {
    EXPECT_EQ(tag->TagName(), "textarea");
    tag->Add("style=\"resize: none;\"");
    tag->Add("rows=\"6\"");
  };
  m->Text = "\nlinha 2";
  std::string html = Render(m);
  EXPECT_EQ(html.find("<textarea style=\"resize: none;\" rows=\"6\" id=\"MEMOOBS\""), 0u) << html;
  // The text starts with one newline and the body shows two. The HTML parser drops a newline right
  // after the opening textarea tag, so the text's own newline survives.
  EXPECT_NE(html.find(">\n\nlinha 2</textarea>"), std::string::npos);

  auto* e = new web::TIWEdit(page, "edpesqpac");
  // The script lines are joined with newlines into a single attribute, and the event name is
  // lowercased to onkeydown.
  e->ScriptEvents.Add("onKeyDown", {"if (event.keyCode == 13)", "{", "   BTNPESQPAC.click();", "} ",
                                    "return true;"});
  EXPECT_NE(
      Render(e).find(
          " onkeydown=\"if (event.keyCode == 13)\n{\n   BTNPESQPAC.click();\n} \nreturn true;\""),
      std::string::npos);
}

TEST_F(ControlsTest, ButtonsAreClickableInputButtons) {
  auto* b = new web::TIWButton(page, "btnjanpac");
  // Caption defaults to the control's name.
  EXPECT_EQ(b->Caption, "btnjanpac");
  EXPECT_EQ(Render(b),
            "<input type=\"button\" id=\"BTNJANPAC\" name=\"BTNJANPAC\" value=\"btnjanpac\">");
  // An async handler marks data-iw-click with "a" and a plain OnClick with "s"; both send the
  // click through IW.click.
  b->OnAsyncClick = [](web::TObject*, web::TStringList*) {};
  EXPECT_NE(Render(b).find(" data-iw-click=\"a\" onclick=\"return IW.click(this);\""),
            std::string::npos);
  b->OnAsyncClick = nullptr;
  b->OnClick = [](web::TObject*) {};
  EXPECT_NE(Render(b).find(" data-iw-click=\"s\" onclick=\"return IW.click(this);\""),
            std::string::npos);
}

TEST_F(ControlsTest, LabelRawTextAndLinks) {
  auto* l = new web::TIWLabel(page, "LBPESQPAC");
  l->Caption = "Digite a Pesquisa no espaço acima";
  EXPECT_EQ(Render(l), "<span id=\"LBPESQPAC\">Digite a Pesquisa no espaço acima</span>");
  // Caption is escaped unless RawText is set, which then passes the markup through unchanged.
  l->Caption = "<table id=\"t\"></table>";
  EXPECT_EQ(Render(l),
            "<span id=\"LBPESQPAC\">&lt;table id=&quot;t&quot;&gt;&lt;/table&gt;</span>");
  l->RawText = true;
  EXPECT_EQ(Render(l), "<span id=\"LBPESQPAC\"><table id=\"t\"></table></span>");

  auto* k = new web::TIWLink(page, "LKPACI");
  k->OnClick = [](web::TObject*) {};
  k->Underline = true;
  std::string html = Render(k);
  EXPECT_EQ(html.find("<a href=\"#\" id=\"LKPACI\""), 0u);
  EXPECT_NE(html.find("data-iw-click=\"s\""), std::string::npos);
  // A link with no caption shows its name as its text.
  EXPECT_NE(html.find(">LKPACI</a>"), std::string::npos);
}

TEST_F(ControlsTest, TabOrderAndHintFollowThePageSettings) {
  auto* e = new web::TIWEdit(page, "e");
  e->TabOrder = 2;
  e->Hint = "Nome";
  EXPECT_EQ(Render(e).find("tabindex"), std::string::npos);  // HandleTabs is off
  EXPECT_NE(Render(e).find(" title=\"Nome\""), std::string::npos);
  page->HandleTabs = true;
  page->ShowHint = false;
  // tabindex is TabOrder plus one, so TabOrder 2 gives tabindex 3. With ShowHint off, the title
  // attribute disappears.
  EXPECT_NE(Render(e).find(" tabindex=\"3\""), std::string::npos);
  EXPECT_EQ(Render(e).find("title="), std::string::npos);
}

TEST_F(ControlsTest, ComboBoxPostsIndexes) {
  auto* c = new web::TIWComboBox(page, "cb");
  c->Items = {"Um", "Dois <2>"};
  c->ItemIndex = 1;
  std::string html = Render(c);
  EXPECT_EQ(html.find("-- No Selection --"), std::string::npos);  // a choice is required and made
  EXPECT_NE(html.find("<option value=\"1\" selected>Dois &lt;2&gt;</option>"), std::string::npos);
  // The form posts an option index, not its text, so posting 0 selects "Um". An out-of-range or
  // non-numeric index throws and leaves ItemIndex at the last good value, 0.
  c->StorePostedValue("0");
  EXPECT_EQ(c->Text(), "Um");
  EXPECT_THROW(c->StorePostedValue("7"), std::invalid_argument);
  EXPECT_THROW(c->StorePostedValue("x"), std::invalid_argument);
  EXPECT_EQ(c->ItemIndex, 0);
}

TEST_F(ControlsTest, DataBoundInputsFollowTheirField) {
  auto ds = std::make_shared<FakeDataset>(std::vector<FakeDataset::Row>{{{"VALOR", "150,00"}}});
  auto* e = new web::TIWDBEdit(page, "EDVALOR");
  e->DataSource = ds;
  e->DataField = "VALOR";
  std::string html = Render(e);
  EXPECT_NE(html.find(" value=\"150,00\""), std::string::npos);
  EXPECT_NE(html.find(" readonly"), std::string::npos);  // AutoEditable and browsing
  e->AutoEditable = false;
  EXPECT_EQ(Render(e).find(" readonly"), std::string::npos);
  // An inactive dataset renders an empty value.
  ds->SetActive(false);
  EXPECT_NE(Render(e).find(" value=\"\""), std::string::npos);

  auto* label = new web::TIWDBLabel(page, "lbemp");
  label->DataSource = std::make_shared<FakeDataset>(
      std::vector<FakeDataset::Row>{{{"NOMEFANTAZIA", "Clínica <Olhos>"}}});
  label->DataField = "NOMEFANTAZIA";
  // Field text is escaped in a data-bound label just as in a caption.
  EXPECT_EQ(Render(label), "<span id=\"LBEMP\">Clínica &lt;Olhos&gt;</span>");
}

TEST_F(ControlsTest, PostedTextIsWrittenOnlyWhenItDiffers) {
  auto ds = std::make_shared<FakeDataset>(std::vector<FakeDataset::Row>{{{"NOME", "ANA"}}});
  auto* e = new web::TIWDBEdit(page, "ednome");
  e->DataSource = ds;
  e->DataField = "NOME";
  e->AutoEditable = false;
  // StorePostedValue compares the posted text with the field first. Equal text writes nothing and
  // leaves the dataset browsing; different text writes once and the dataset leaves browsing.
  e->StorePostedValue("ANA");
  EXPECT_TRUE(ds->writes.empty());
  EXPECT_TRUE(ds->Browsing());
  e->StorePostedValue("ANA MARIA");
  ASSERT_EQ(ds->writes.size(), 1u);
  EXPECT_EQ(ds->writes[0].second, "ANA MARIA");
  EXPECT_FALSE(ds->Browsing());  // put into edit state by its data source
  ds->Reject("NOME");
  // When the dataset rejects the field, the post throws runtime_error.
  EXPECT_THROW(e->StorePostedValue("X"), std::runtime_error);
  // A memo bound to no field keeps its own text.
  auto* m = new web::TIWDBMemo(page, "memoobs");
  m->DataSource = ds;
  m->StorePostedValue("observação");
  EXPECT_EQ(m->Text, "observação");
  // Still one write: the memo stored the text on itself and wrote nothing to the dataset.
  EXPECT_EQ(ds->writes.size(), 1u);
}

TEST_F(ControlsTest, ReadOnlyDataBoundInputIgnoresPostedText) {
  auto ds = std::make_shared<FakeDataset>(std::vector<FakeDataset::Row>{{{"NOME", "ANA"}}});
  auto* e = new web::TIWDBEdit(page, "ednome");
  e->DataSource = ds;
  e->DataField = "NOME";  // AutoEditable on, dataset browsing: read-only
  e->StorePostedValue("OUTRA");
  // The control renders as read-only, so the posted text is dropped rather than written.
  EXPECT_TRUE(ds->writes.empty());
}

TEST_F(ControlsTest, LookupComboBox) {
  auto plans = std::make_shared<FakeDataset>(
      std::vector<FakeDataset::Row>{{{"CODCONVENIO", "1"}, {"DESCRICAO", "PARTICULAR"}},
                                    {{"CODCONVENIO", "2"}, {"DESCRICAO", "UNIMED & Cia"}}});
  auto slot = std::make_shared<FakeDataset>(std::vector<FakeDataset::Row>{{{"CODCONVENIO", "2"}}});
  slot->SetEditing(true);
  auto* lk = new web::TIWDBLookupComboBox(page, "LKCONVENIO");
  lk->DataSource = slot;
  lk->DataField = "CODCONVENIO";
  lk->ListSource = plans;
  lk->KeyField = "CODCONVENIO";
  lk->ListField = "DESCRICAO";
  std::string html = Render(lk);
  // An empty no-selection option comes first, then one option per list row, with KeyField as the
  // value and the escaped ListField as the text. The row whose key matches the bound field is
  // selected.
  EXPECT_NE(
      html.find(
          "<option value=\"\">-- No Selection --</option><option value=\"1\">PARTICULAR</option>"
          "<option value=\"2\" selected>UNIMED &amp; Cia</option>"),
      std::string::npos)
      << html;
  EXPECT_EQ(html.find(" disabled"), std::string::npos);
  lk->StorePostedValue("1");
  EXPECT_EQ(slot->FieldText("CODCONVENIO"), "1");
  // A key that is not in the list throws, and an empty post clears the field.
  EXPECT_THROW(lk->StorePostedValue("99"), std::invalid_argument);
  lk->StorePostedValue("");
  EXPECT_EQ(slot->FieldText("CODCONVENIO"), "");

  plans->SetActive(false);  // an empty list
  // With the list empty, the select is disabled by default. With DisableWhenEmpty off, it stays
  // enabled and holds only the selected no-selection option.
  EXPECT_NE(Render(lk).find(" disabled"), std::string::npos);
  lk->DisableWhenEmpty = false;
  html = Render(lk);
  EXPECT_EQ(html.find(" disabled"), std::string::npos);
  EXPECT_NE(html.find("<option value=\"\" selected>-- No Selection --</option></select>"),
            std::string::npos);
}

TEST_F(ControlsTest, DataBoundComboBoxWithFixedItems) {
  auto ds = std::make_shared<FakeDataset>(std::vector<FakeDataset::Row>{{{"SEXO", ""}}});
  ds->SetEditing(true);
  auto* c = new web::TIWDBComboBox(page, "edsexo");
  c->DataSource = ds;
  c->DataField = "SEXO";
  c->Items = {"F", "M"};
  // NoSelectionText replaces the placeholder caption, which is selected while the field is empty.
  c->NoSelectionText = "Escolha";
  EXPECT_NE(
      Render(c).find("<option value=\"\" selected>Escolha</option><option value=\"F\">F</option>"),
      std::string::npos);
  // Posted values are the items themselves, and anything outside Items throws.
  c->StorePostedValue("M");
  EXPECT_EQ(ds->FieldText("SEXO"), "M");
  EXPECT_NE(Render(c).find("<option value=\"M\" selected>M</option>"), std::string::npos);
  EXPECT_THROW(c->StorePostedValue("X"), std::invalid_argument);
}

// Rows are shown in blocks of RowLimit. With 7 per block, current record 1 or 7 shows rows 1 to 7,
// record 8 shows rows 8 to 14, and record 15 shows only row 15.
TEST_F(ControlsTest, GridShowsTheBlockOfRowsHoldingTheCurrentRecord) {
  std::vector<FakeDataset::Row> rows;
  for (int i = 1; i <= 15; ++i)
    rows.push_back({{"CODPACIENTE", std::to_string(i)}, {"NOME", "P<" + std::to_string(i)}});
  auto ds = std::make_shared<FakeDataset>(rows);
  auto* g = new web::TIWDBGrid(page, "GRIDPESQPAC");
  g->DataSource = ds;
  g->RowLimit = 7;
  g->Css = "table-responsive";
  g->AddColumn("CODPACIENTE", "C&oacute;digo", 90);
  g->AddColumn("NOME", "Nome");
  // Collects the first cell's text from each data row; a title row starts with <th, not <td, so it
  // is not matched.
  auto shown = [&]() {
    std::string html = Render(g);
    std::vector<std::string> codes;
    for (auto pos = html.find("<tr><td"); pos != std::string::npos;
         pos = html.find("<tr><td", pos + 1)) {
      // pos + 4 skips "<tr>", so the next '>' ends the opening td tag, whatever attributes it
      // carries.
      auto start = html.find('>', pos + 4) + 1;
      codes.push_back(html.substr(start, html.find('<', start) - start));
    }
    return codes;
  };
  const std::pair<int, std::vector<std::string>> cases[] = {
      {1, {"1", "2", "3", "4", "5", "6", "7"}},
      {7, {"1", "2", "3", "4", "5", "6", "7"}},
      {8, {"8", "9", "10", "11", "12", "13", "14"}},
      {15, {"15"}}};
  for (const auto& [recno, codes] : cases) {
    ds->SetRecNo(recno);
    EXPECT_EQ(shown(), codes) << "current row " << recno;
  }
  std::string html = Render(g);
  EXPECT_EQ(
      html.find("<div id=\"GRIDPESQPAC\" class=\"table-responsive\"><table id=\"TBLGRIDPESQPAC\""),
      0u);
  // A column with a width renders its title centered at that width, and the title text is inserted
  // as given, entities included.
  EXPECT_NE(html.find("<th style=\"text-align:center;width:90px;\">C&oacute;digo</th>"),
            std::string::npos);
  EXPECT_NE(html.find("P&lt;15"), std::string::npos);
  ds->SetActive(false);
  EXPECT_EQ(Count(Render(g), "<tr>"), 1);  // the titles only
}

TEST_F(ControlsTest, ModalWindowScript) {
  auto* w = new web::TIWModalWindow(page, "IWModalWindow1");
  w->Title = "Imprimir";
  w->WidthPercent = 70;
  w->HeightPercent = 95;
  w->Src = "/pdf/consulta-12.pdf";
  // The options render as a JSON object in a fixed key order, and close, esc and drag default to
  // true.
  EXPECT_EQ(w->RenderScript(),
            "IW.modal({\"id\":\"IWMODALWINDOW1\",\"title\":\"Imprimir\",\"width\":70,\"height\":95,"
            "\"src\":\"/pdf/consulta-12.pdf\",\"close\":true,\"esc\":true,\"drag\":true});");
}

TEST(HtmlUtil, EscapesAndFormBodies) {
  EXPECT_EQ(web::HtmlEscape("<a href=\"x\">D'A & B</a>"),
            "&lt;a href=&quot;x&quot;&gt;D&#39;A &amp; B&lt;/a&gt;");
  EXPECT_EQ(web::JsonString("a\"b\\c\n</script>\xE2\x80\xA8"),
            "\"a\\\"b\\\\c\\n\\u003c/script\\u003e\\u2028\"");
  // '+' becomes a space and %26 becomes '&'. A bare key C still yields a pair, UTF-8 percent
  // escapes decode to their bytes, and the malformed %zz is kept as it is.
  auto pairs = web::ParseFormUrlEncoded("A=1&B=x+y%26z&C&D=%E2%82%AC&E=%zz");
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(pairs[1].second, "x y&z");
  EXPECT_EQ(pairs[2].first, "C");
  EXPECT_EQ(pairs[3].second, "\xE2\x82\xAC");
  EXPECT_EQ(pairs[4].second, "%zz");
}

TEST(StringList, NameValuePairsAndText) {
  // Values splits at the first '=', so A=1=2 yields 1=2. SetValue with a new name appends a line,
  // Text ends every line with CRLF, and SetText accepts both CRLF and LF breaks.
  web::TStringList l{"IW_EVENT=BTN.DoOnAsyncClick", "A=1=2"};
  EXPECT_EQ(l.Values("A"), "1=2");
  EXPECT_EQ(l.Names(0), "IW_EVENT");
  l.SetValue("B", "3");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Text(), "IW_EVENT=BTN.DoOnAsyncClick\r\nA=1=2\r\nB=3\r\n");
  l.SetText("x\r\ny\nz");
  EXPECT_EQ(l.Join("|"), "x|y|z");
}

}  // namespace
}  // namespace webpagetest
