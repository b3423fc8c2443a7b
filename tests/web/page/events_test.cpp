// Ordinary submits, asynchronous events, the load-time script, the page stack
// and errors, through TIWApplication::Handle.
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>

#include "fake_binding.h"
#include "page_fixture.h"

namespace webpagetest {
namespace {

// Two forms and a fixture drive one page through submits, asynchronous events, pauses and the page
// stack, then read the replies and the forms' fields. Tfevents records what its handlers saw (the
// edit's text, the async parameters, the current application) and counts its create and show
// hooks. Its optional on_click and on_async callbacks let each test add behaviour inside the
// handler. Tfsecond is pushed on top of it to test releasing a page, and g_second_destroyed counts
// its destructions, so every test that reads the counter resets it first. EventsTest shows
// Tfevents and renders it once before each test.
int g_second_destroyed = 0;

// Pushed over Tfevents by a click. Both buttons release it, one on an ordinary click and one on an
// asynchronous click. The destructor bumps g_second_destroyed, so tests can see that releasing
// destroyed the form.
class Tfsecond : public web::TIWAppForm {  // no template: default layout
 public:
  explicit Tfsecond(web::TIWApplication* app) : TIWAppForm(app) {
    btnvoltar = new web::TIWButton(this, "BTNVOLTAR");
    btnvoltar->OnClick = [this](web::TObject*) { Release(); };
    btnasyncvoltar = new web::TIWButton(this, "BTNASYNCVOLTAR");
    btnasyncvoltar->OnAsyncClick = [this](web::TObject*, web::TStringList*) {
      // Queued before Release: when the async release answers with a reload, this script is
      // carried into the next rendering, ahead of the lower page's show script.
      WebApplication()->CallBackResponse()->AddJavaScriptToExecute("depoisDeVoltar();");
      Release();
    };
  }
  ~Tfsecond() override { ++g_second_destroyed; }
  web::TIWButton* btnvoltar;
  web::TIWButton* btnasyncvoltar;
};

class Tfevents : public web::TIWAppForm {
 public:
  explicit Tfevents(web::TIWApplication* app) : TIWAppForm(app) {
    ednome = new web::TIWEdit(this, "ednome");
    lbstatus = new web::TIWLabel(this, "lbstatus");
    lbstatus->Caption = "inicio";
    EDVALOR = new web::TIWDBEdit(this, "EDVALOR");
    // ds is set by its default member initializer before this body runs, so the data source
    // already exists here even though it is declared further down.
    EDVALOR->DataSource = ds;
    EDVALOR->DataField = "VALOR";
    EDVALOR->AutoEditable = false;
    btnsave = new web::TIWButton(this, "btnsave");
    btnsave->OnClick = [this](web::TObject* sender) {
      // Read when the click runs, so it shows what the post stored before the handler. It stays
      // empty whenever the handler is skipped, which the refusal tests rely on.
      clicked_with = ednome->Text;
      EXPECT_EQ(sender, btnsave);
      if (on_click) on_click();
    };
    btnasync = new web::TIWButton(this, "btnasync");
    btnasync->OnAsyncClick = [this](web::TObject* sender, web::TStringList* params) {
      EXPECT_EQ(sender, btnasync);
      last_params = params->Text();
      // Captured inside the handler; the async test checks that it is the application during the
      // event and that CurrentApplication() is null again afterwards.
      current_app = web::CurrentApplication();
      if (on_async) on_async();
    };
    edexit = new web::TIWEdit(this, "edexit");
    edexit->OnAsyncExit = [this](web::TObject*, web::TStringList*) {
      // Built from edexit->Text, so the exit test proves the posted EDEXIT value was stored before
      // OnAsyncExit ran.
      lbstatus->Caption = "saiu " + edexit->Text;
    };
    IWModalWindow1 = new web::TIWModalWindow(this, "IWModalWindow1");
    IWModalWindow1->Title = "Imprimir";
    // Show() on this window queues an "IW.modal(" script. The tests show it placed after scripts
    // added with AddJavaScriptToExecute and before load-time scripts, whatever the call order.
    IWModalWindow1->Src = "/pdf/404.pdf";
  }
  // Runs once per form. Its script is joined with the show script into a single load-time entry,
  // creation first.
  void IWAppFormCreate() override {
    ++creates;
    AddToInitProc("criada();");
  }
  // Runs again each time the form comes back on top of the stack, while IWAppFormCreate does not.
  void IWAppFormShow() override {
    ++shows;
    AddToInitProc("mostrada();");
  }

  // One row with VALOR "150,00"; writes records each field the page writes back, and Reject/Set
  // change how the dataset answers.
  std::shared_ptr<FakeDataset> ds =
      std::make_shared<FakeDataset>(std::vector<FakeDataset::Row>{{{"VALOR", "150,00"}}});
  web::TIWEdit* ednome;
  web::TIWLabel* lbstatus;
  web::TIWDBEdit* EDVALOR;
  web::TIWButton* btnsave;
  web::TIWButton* btnasync;
  web::TIWEdit* edexit;
  web::TIWModalWindow* IWModalWindow1;
  int creates = 0, shows = 0;
  std::string clicked_with, last_params;
  web::TIWApplication* current_app = nullptr;
  std::function<void()> on_click, on_async;
};

class EventsTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    WriteTemplate("fevents.html",
                  "<html><head><title>t</title></head><body>{%ednome%}{%lbstatus%}{%EDVALOR%}"
                  "{%btnsave%}{%btnasync%}{%edexit%}</body></html>");
    page = new Tfevents(app_.get());
    page->Show();
    // This first GET consumes the load-time scripts of creation and show, so later renderings
    // carry "init":[] unless a test adds more.
    first = Get().body;
  }
  Tfevents* page = nullptr;
  std::string first;
};

// Position of `what` in `text`, failing the test when absent.
std::size_t At(const std::string& text, const std::string& what) {
  // Returns npos when absent; the ordering checks that follow then compare against npos, after
  // this has already failed the test.
  auto pos = text.find(what);
  EXPECT_NE(pos, std::string::npos) << "missing " << what << " in " << text;
  return pos;
}

TEST_F(EventsTest, FirstRenderingRunsCreationThenShowScriptsOnce) {
  EXPECT_EQ(page->creates, 1);
  EXPECT_EQ(page->shows, 1);
  // Creation and show scripts arrive as one joined string in that order; the second GET proves
  // load-time scripts are sent only once.
  EXPECT_NE(first.find("\"init\":[\"criada();mostrada();\"]"), std::string::npos) << first;
  std::string again = Get().body;
  EXPECT_NE(again.find("\"init\":[]"), std::string::npos);
}

TEST_F(EventsTest, OrdinarySubmitStoresValuesRunsClickAndRedirects) {
  page->on_click = [&] { page->AddToInitProc("depoisDoClique();"); };
  // Posted EDVALOR equals the dataset's "150,00", so the data-bound edit writes nothing. The
  // submit ends in a 303 redirect to "/", and the script added in the click shows up in exactly
  // one later rendering.
  web::Response r = Submit("BTNSAVE", {{"EDNOME", "Ana"}, {"EDVALOR", "150,00"}});
  EXPECT_EQ(r.status, 303);
  EXPECT_EQ(r.headers["Location"], "/");
  EXPECT_EQ(page->clicked_with, "Ana");
  EXPECT_TRUE(page->ds->writes.empty());  // same text as the field: nothing written
  std::string next = Get().body;
  EXPECT_EQ(Count(next, "depoisDoClique();"), 1);
  EXPECT_NE(next.find("value=\"Ana\""), std::string::npos);
  EXPECT_EQ(Get().body.find("depoisDoClique"), std::string::npos);  // once only
}

TEST_F(EventsTest, DataBoundTextThatDiffersIsWritten) {
  // "99,5" differs from the stored "150,00", so exactly one (field, text) pair is written.
  Submit("BTNSAVE", {{"EDVALOR", "99,5"}});
  ASSERT_EQ(page->ds->writes.size(), 1u);
  EXPECT_EQ(page->ds->writes[0], std::make_pair(std::string("VALOR"), std::string("99,5")));
}

TEST_F(EventsTest, RejectedValueBecomesAnAlertAndTheHandlerDoesNotRun) {
  // With VALOR rejected the submit still redirects, but clicked_with stays empty although EDNOME
  // was posted. The alert sits inside a JSON string, hence its escaped quotes.
  page->ds->Reject("VALOR");
  EXPECT_EQ(Submit("BTNSAVE", {{"EDNOME", "x"}, {"EDVALOR", "abc"}}).status, 303);
  EXPECT_EQ(page->clicked_with, "");
  std::string next = Get().body;
  EXPECT_NE(next.find("alert(\\\"'abc' não é um valor válido para VALOR\\\");"), std::string::npos)
      << next;
  EXPECT_EQ(app_->ActiveForm(), page);
}

TEST_F(EventsTest, HandlerErrorInSubmitBecomesAlertOnce) {
  page->on_click = [] { throw std::runtime_error("Falhou <script>"); };
  Submit("BTNSAVE");
  std::string next = Get().body;
  EXPECT_NE(next.find("alert(\\\"Falhou \\\\u003cscript\\\\u003e\\\");"), std::string::npos)
      << next;
  EXPECT_EQ(next.find("<script>\")"), std::string::npos);
  EXPECT_EQ(Get().body.find("Falhou"), std::string::npos);
}

TEST_F(EventsTest, AsyncReplyHasUpdatesFirstThenScriptsInOrder) {
  // Script order in the reply comes from the kind of script: updates, then AddJavaScriptToExecute
  // scripts in call order, then the modal, then the load-time scripts joined. The modal is shown
  // between s1 and s2 yet ends up after s2.
  page->on_async = [&] {
    page->lbstatus->Caption = "feito";
    web::TIWApplication* app = page->WebApplication();
    app->CallBackResponse()->AddJavaScriptToExecute("s1();");
    page->IWModalWindow1->Show();
    page->AddToInitProc("s3a();");
    app->CallBackResponse()->AddJavaScriptToExecute("s2();");
    page->AddToInitProc("s3b();");
  };
  web::Response r = Async("BTNASYNC.DoOnAsyncClick", {{"EDNOME", "Bia"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/json; charset=utf-8");
  const std::string& b = r.body;
  auto updates = At(b, "{\"updates\":[{\"id\":\"LBSTATUS\",\"inner\":\"feito\"}]");
  auto s1 = At(b, "\"s1();\"");
  auto s2 = At(b, "\"s2();\"");
  auto modal = At(b, "\"IW.modal(");
  auto s3 = At(b, "\"s3a();s3b();\"");
  EXPECT_LT(updates, s1);
  EXPECT_LT(s1, s2);
  EXPECT_LT(s2, modal);
  EXPECT_LT(modal, s3);
  // Fields the browser posted are stored but not echoed back as updates.
  EXPECT_EQ(b.find("EDNOME"), std::string::npos);  // the browser already shows what it posted
  EXPECT_EQ(page->ednome->Text, "Bia");
  EXPECT_EQ(page->current_app, app_.get());
  EXPECT_EQ(web::CurrentApplication(), nullptr);
  // The parameter list holds every posted field, IW_EVENT included, each line ending in CRLF.
  EXPECT_NE(page->last_params.find("IW_EVENT=BTNASYNC.DoOnAsyncClick\r\n"), std::string::npos);
  EXPECT_NE(page->last_params.find("EDNOME=Bia\r\n"), std::string::npos);
  // Everything was sent once.
  page->on_async = nullptr;
  // With no handler work the second reply is empty, so no update or script from the first event
  // repeats.
  EXPECT_EQ(Async("BTNASYNC.DoOnAsyncClick").body, "{\"updates\":[],\"scripts\":[]}");
}

TEST_F(EventsTest, AsyncUpdatesCarryDataBoundValuesStateAndRepaints) {
  // Each kind of change maps to one kind of update: a changed data-bound value gives "value",
  // Enabled gives "enabled", RepaintControl gives the control's whole escaped HTML (caption still
  // "inicio"), and ActiveControl gives "focus".
  page->on_async = [&] {
    page->ds->Set("VALOR", "200,00");
    page->ednome->Enabled = false;
    page->lbstatus->RepaintControl();
    page->ActiveControl = page->ednome;
  };
  std::string b = Async("BTNASYNC.DoOnAsyncClick").body;
  At(b, "{\"id\":\"EDNOME\",\"enabled\":false}");
  At(b,
     "{\"id\":\"LBSTATUS\",\"html\":\"\\u003cspan "
     "id=\\\"LBSTATUS\\\"\\u003einicio\\u003c/span\\u003e\"}");
  At(b, "{\"id\":\"EDVALOR\",\"value\":\"200,00\"}");
  At(b, "\"focus\":\"EDNOME\"");
}

TEST_F(EventsTest, AsyncExitEventStoresTheValueAndRuns) {
  std::string b = Async("EDEXIT.DoOnAsyncExit", {{"EDEXIT", "12/05/1980"}}).body;
  At(b, "{\"id\":\"LBSTATUS\",\"inner\":\"saiu 12/05/1980\"}");
}

TEST_F(EventsTest, AsyncErrorBecomesAlertAndThePageStays) {
  // Changes made before the throw still reach the browser ("parcial"), scripts queued before it
  // are dropped and never sent later, an alert is added and the page stays active.
  page->on_async = [&] {
    page->lbstatus->Caption = "parcial";
    page->WebApplication()->CallBackResponse()->AddJavaScriptToExecute("naoRoda();");
    throw std::runtime_error("Data inválida");
  };
  std::string b = Async("BTNASYNC.DoOnAsyncClick").body;
  At(b, "\"inner\":\"parcial\"");
  At(b, "\"alert\":\"Data inválida\"");
  EXPECT_EQ(b.find("naoRoda"), std::string::npos);
  EXPECT_EQ(app_->ActiveForm(), page);
  page->on_async = nullptr;
  EXPECT_EQ(Async("BTNASYNC.DoOnAsyncClick").body.find("naoRoda"), std::string::npos);
}

TEST_F(EventsTest, UnknownControlOrEventGetsAClearError) {
  // Each bad event name gets 400 with an error JSON. BTNSAVE has only an ordinary click, so its
  // async click is unknown, and an empty name has its own message.
  const std::pair<const char*, const char*> cases[] = {
      {"NOPE.DoOnAsyncClick", "Controle desconhecido nesta página: NOPE."},
      {"BTNASYNC.DoOnAsyncFoo", "Evento desconhecido: BTNASYNC.DoOnAsyncFoo."},
      {"BTNSAVE.DoOnAsyncClick", "Evento desconhecido: BTNSAVE.DoOnAsyncClick."},
      {"", "Pedido sem nome de evento."}};
  for (const auto& [event, message] : cases) {
    web::Response r = Async(event);
    EXPECT_EQ(r.status, 400) << event;
    EXPECT_EQ(r.body, std::string("{\"error\":\"") + message + "\"}") << event;
  }
  web::Response r = Submit("NADA");
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find("Controle desconhecido nesta página: NADA."), std::string::npos);
  // BTNASYNC has only an async click, so an ordinary submit naming it is refused too.
  EXPECT_EQ(Submit("BTNASYNC").status, 400);  // no ordinary click
  // A disabled control raises nothing, whatever the request says.
  page->btnasync->Enabled = false;
  page->btnsave->Enabled = false;
  EXPECT_EQ(Async("BTNASYNC.DoOnAsyncClick").body,
            "{\"error\":\"O controle BTNASYNC está desabilitado.\"}");
  EXPECT_EQ(Submit("BTNSAVE").status, 400);
  EXPECT_EQ(page->clicked_with, "");
}

TEST_F(EventsTest, HeadRequestLeavesTheLoadTimeScript) {
  page->AddToInitProc("depois();");
  // A HEAD answers 200 but does not consume the queued load-time script; the next GET still
  // carries it.
  web::Request head{"HEAD", "/", "", {}, ""};
  EXPECT_EQ(app_->Handle(head).status, 200);
  EXPECT_NE(Get().body.find("depois();"), std::string::npos);
}

TEST_F(EventsTest, RequestsFromAnOldPageChangeNothing) {
  // IW_PAGE 999 is not the shown page's serial. Even without a token this is not a 403: the async
  // post gets a reload, the submit a redirect, and nothing posted is stored.
  web::Request r;
  r.method = "POST";
  r.path = "/$/async";
  r.body = "IW_PAGE=999&IW_EVENT=BTNASYNC.DoOnAsyncClick&EDNOME=velho";
  EXPECT_EQ(app_->Handle(r).body, "{\"reload\":true}");
  r.path = "/$/submit";
  r.body = "IW_PAGE=999&IW_ACTION=BTNSAVE&EDNOME=velho";
  EXPECT_EQ(app_->Handle(r).status, 303);
  EXPECT_EQ(page->ednome->Text, "");
  EXPECT_EQ(page->clicked_with, "");
}

// Each rendering (a tab, a reload) has its own token; a post must carry one
// of this page's and come from this server's pages, else 403 and nothing
// changes.
TEST_F(EventsTest, ForgedPostsChangeNothing) {
  Get();
  // PageToken() is read after each GET, so first and second are the tokens of two renderings of
  // the same page; tokens are 32 characters long.
  const std::string first = PageToken();
  Get();  // a second tab
  const std::string second = PageToken();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), 32u);
  const std::string page_no = PageSerial();
  struct Case {
    const char* name;
    std::string token;
    std::map<std::string, std::string> headers;
  };
  // Each case lacks a known token, or has one but comes with an origin differing from host, a
  // cross-site or same-site fetch mark, or an origin with no host. Each case must get 403 on both
  // paths.
  const Case cases[] = {
      {"no token", "", {}},
      {"made-up token", std::string(32, 'a'), {}},
      {"foreign origin", second, {{"origin", "http://127.0.0.1:9999"}, {"host", "127.0.0.1:3070"}}},
      {"cross-site fetch", second, {{"sec-fetch-site", "cross-site"}}},
      {"same-site fetch", second, {{"sec-fetch-site", "same-site"}}},
      {"origin without host", second, {{"origin", "http://127.0.0.1:3070"}}},
  };
  for (const Case& c : cases) {
    for (const char* path : {"/$/async", "/$/submit"}) {
      web::Request r;
      r.method = "POST";
      r.path = path;
      r.headers = c.headers;
      // The body carries both IW_EVENT and IW_ACTION, so the same text serves the async and the
      // submit path.
      r.body = "IW_PAGE=" + page_no + (c.token.empty() ? "" : "&IW_TOKEN=" + c.token) +
               "&IW_EVENT=BTNASYNC.DoOnAsyncClick&IW_ACTION=BTNSAVE&EDNOME=forjado";
      EXPECT_EQ(app_->Handle(r).status, 403) << c.name << " " << path;
    }
  }
  EXPECT_EQ(page->ednome->Text, "");
  EXPECT_EQ(page->clicked_with, "");

  // Both tabs' posts are taken, from a browser of the same origin.
  web::Request r;
  r.method = "POST";
  r.path = "/$/async";
  r.headers = {{"origin", "http://127.0.0.1:3070"},
               {"host", "127.0.0.1:3070"},
               {"sec-fetch-site", "same-origin"}};
  // The older token is still accepted after the second rendering, so both tabs keep working.
  r.body =
      "IW_PAGE=" + page_no + "&IW_TOKEN=" + first + "&IW_EVENT=BTNASYNC.DoOnAsyncClick&EDNOME=aba1";
  EXPECT_EQ(app_->Handle(r).status, 200);
  EXPECT_EQ(page->ednome->Text, "aba1");
  r.body = "IW_PAGE=" + page_no + "&IW_TOKEN=" + second +
           "&IW_EVENT=BTNASYNC.DoOnAsyncClick&EDNOME=aba2";
  EXPECT_EQ(app_->Handle(r).status, 200);
  EXPECT_EQ(page->ednome->Text, "aba2");
}

TEST_F(EventsTest, ReleasingTheTopPageShowsThePageBelowAndRunsItsShowHandler) {
  g_second_destroyed = 0;
  // The click pushes Tfsecond on top; the lower page's show hook does not run while it is covered.
  page->on_click = [&] { (new Tfsecond(page->WebApplication()))->Show(); };
  Submit("BTNSAVE");
  ASSERT_NE(app_->ActiveForm(), page);
  std::string second = Get().body;
  EXPECT_NE(second.find("id=\"BTNVOLTAR\""), std::string::npos);
  EXPECT_EQ(page->shows, 1);
  // Releasing the top page destroys it, makes the lower page active and runs its show hook again
  // but not its create hook, so the next rendering carries only "mostrada();".
  EXPECT_EQ(Submit("BTNVOLTAR").status, 303);
  EXPECT_EQ(g_second_destroyed, 1);
  EXPECT_EQ(app_->ActiveForm(), page);
  EXPECT_EQ(page->shows, 2);
  EXPECT_EQ(page->creates, 1);
  EXPECT_NE(Get().body.find("\"init\":[\"mostrada();\"]"), std::string::npos);
}

TEST_F(EventsTest, ReleaseDuringAsyncEventReloadsAndCarriesScripts) {
  g_second_destroyed = 0;
  page->on_click = [&] { (new Tfsecond(page->WebApplication()))->Show(); };
  Submit("BTNSAVE");
  Get();
  // An async event that releases its own page cannot send updates, so the reply asks the browser
  // to reload, and the queued script waits for that rendering.
  EXPECT_EQ(Async("BTNASYNCVOLTAR.DoOnAsyncClick").body, "{\"reload\":true}");
  EXPECT_EQ(g_second_destroyed, 1);
  EXPECT_EQ(app_->ActiveForm(), page);
  std::string html = Get().body;
  EXPECT_NE(html.find("\"depoisDeVoltar();\",\"mostrada();\""), std::string::npos) << html;
}

TEST_F(EventsTest, ShowMessageAndScriptsOutsideAsyncGoToTheNextRendering) {
  // Outside an async event, scripts, the modal and ShowMessage all go into the next rendering, in
  // the order extra, modal, alert; the message's quotes are escaped twice, once for the script and
  // once for the JSON.
  page->on_click = [&] {
    page->WebApplication()->ShowMessage("Salvo \"ok\"");
    page->WebApplication()->CallBackResponse()->AddJavaScriptToExecute("extra();");
    page->IWModalWindow1->Show();
  };
  Submit("BTNSAVE");
  std::string html = Get().body;
  auto extra = At(html, "\"extra();\"");
  auto modal = At(html, "\"IW.modal(");
  auto alert = At(html, "alert(\\\"Salvo \\\\\\\"ok\\\\\\\"\\\");");
  EXPECT_LT(extra, modal);
  EXPECT_LT(modal, alert);
  // Inside an async event ShowMessage becomes an alert script in the reply's scripts.
  page->on_async = [&] { page->WebApplication()->ShowMessage("Data e hora menor que a atual!!"); };
  At(Async("BTNASYNC.DoOnAsyncClick").body,
     "\"scripts\":[\"alert(\\\"Data e hora menor que a atual!!\\\");\"]");
}

TEST_F(EventsTest, UnknownPathsAndMethods) {
  web::Request r;
  // Unknown framework paths get 404, a GET of the async path 405, and a GET of the submit path
  // only a redirect.
  r.method = "GET";
  r.path = "/$/nada";
  EXPECT_EQ(app_->Handle(r).status, 404);
  r.path = "/$/async";
  EXPECT_EQ(app_->Handle(r).status, 405);
  r.path = "/$/submit";
  EXPECT_EQ(app_->Handle(r).status, 303);
}

// A handler's failure is shown as a message and handed to the server's log.
TEST_F(EventsTest, HandlerFailuresGoToTheOperatorsLog) {
  // failure carries the handler's message for the server's log and is empty when the handler
  // succeeds, for async events and submits alike.
  page->on_async = [&] { throw std::runtime_error("Data inválida"); };
  EXPECT_EQ(Async("BTNASYNC.DoOnAsyncClick").failure, "Data inválida");
  page->on_async = nullptr;
  EXPECT_EQ(Async("BTNASYNC.DoOnAsyncClick").failure, "");
  page->on_click = [&] { throw std::runtime_error("Valor inválido"); };
  EXPECT_EQ(Submit("BTNSAVE").failure, "Valor inválido");
}

// What the operator's log line of a failed request names.
TEST_F(EventsTest, RequestsAreDescribedByPageAndEvent) {
  // A description names the page class and then IW_EVENT, IW_ACTION, or method and path for
  // requests without a form.
  const std::pair<web::Request, const char*> cases[] = {
      {{"POST", "/$/async", "", {}, "IW_PAGE=1&IW_EVENT=BTNASYNC.DoOnAsyncClick"},
       "página Tfevents, evento BTNASYNC.DoOnAsyncClick"},
      {{"POST", "/$/submit", "", {}, "IW_PAGE=1&IW_ACTION=BTNSAVE&EDNOME=x"},
       "página Tfevents, evento BTNSAVE"},
      {{"GET", "/", "", {}, ""}, "página Tfevents, evento GET /"}};
  for (const auto& [request, described] : cases)
    EXPECT_EQ(app_->DescribeRequest(request), described);
}

// The server names a request for its log, then has it handled: the body is
// parsed once, by the first of the two, and the handling reads that parse.
TEST_F(EventsTest, ARequestBodyIsParsedOnceForTheLogAndTheHandling) {
  web::Request r;
  r.method = "POST";
  r.path = "/$/async";
  r.body = Encode({{"IW_PAGE", PageSerial()},
                   {"IW_TOKEN", PageToken()},
                   {"IW_EVENT", "BTNASYNC.DoOnAsyncClick"},
                   {"EDNOME", "Bia"}});
  EXPECT_EQ(app_->DescribeRequest(r), "página Tfevents, evento BTNASYNC.DoOnAsyncClick");
  // DescribeRequest filled r.form; clearing the body then proves that Handle reads that parse and
  // not the body.
  ASSERT_TRUE(r.form.has_value());
  r.body.clear();  // what is handled is the parse the description made
  EXPECT_EQ(app_->Handle(r).status, 200);
  EXPECT_EQ(page->ednome->Text, "Bia");
}

// A handler that pauses (ContinueAfter): the first answer asks the server for
// the pause and holds nothing; the reply, after Resume, carries both parts in
// order. Another request of the session ends the pause early and its reply
// waits for the server's Resume.
TEST_F(EventsTest, APausedHandlerAnswersAfterItsPauseWithBothParts) {
  page->on_async = [&] {
    page->lbstatus->Caption = "pesquisando";
    app_->CallBackResponse()->AddJavaScriptToExecute("antes();");
    // The continuation runs only on Resume; until then the caption set before the pause stays put.
    app_->CallBackResponse()->ContinueAfter(std::chrono::milliseconds(200), [&] {
      EXPECT_TRUE(app_->IsCallBack());
      page->lbstatus->Caption = "achado";
      app_->CallBackResponse()->AddJavaScriptToExecute("depois();");
    });
  };
  web::Request r;
  r.method = "POST";
  r.path = "/$/async";
  r.body = Encode({{"IW_PAGE", PageSerial()},
                   {"IW_TOKEN", PageToken()},
                   {"IW_EVENT", "BTNASYNC.DoOnAsyncClick"}});
  web::Response paused = app_->Handle(r);
  // The first answer only asks for the pause. After Resume the reply lists a single update with
  // the final caption and both scripts in order.
  EXPECT_EQ(paused.resume_after, std::chrono::milliseconds(200));
  EXPECT_EQ(page->lbstatus->Caption, "pesquisando");
  web::Response reply = app_->Resume();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body,
            "{\"updates\":[{\"id\":\"LBSTATUS\",\"inner\":\"achado\"}],"
            "\"scripts\":[\"antes();\",\"depois();\"]}");

  // A request that comes during the pause finds the event finished.
  paused = app_->Handle(r);
  // A second request during this pause ends it early. The caption ends where the earlier reply
  // left it, so neither reply lists an update, and the paused scripts wait for Resume.
  ASSERT_GT(paused.resume_after.count(), 0);
  page->on_async = nullptr;
  web::Response other = app_->Handle(r);
  EXPECT_EQ(other.body, "{\"updates\":[],\"scripts\":[]}");
  EXPECT_EQ(app_->Resume().body, "{\"updates\":[],\"scripts\":[\"antes();\",\"depois();\"]}");
  // A handler that fails before its end does not pause.
  page->on_async = [&] {
    // The throw comes after ContinueAfter, yet the reply has no pause and carries the alert.
    app_->CallBackResponse()->ContinueAfter(std::chrono::milliseconds(200), [] {});
    throw std::runtime_error("falhou");
  };
  web::Response failed = app_->Handle(r);
  EXPECT_EQ(failed.resume_after.count(), 0);
  EXPECT_NE(failed.body.find("\"alert\":\"falhou\""), std::string::npos) << failed.body;
}

// What the browser says of its place (IW_STATE) is kept for the page; a
// text too large is ignored. A post naming the token of the rendering it
// followed (IW_PREV) belongs to the same tab.
TEST_F(EventsTest, BrowserStateAndTheTabOfEachRendering) {
  std::string owner;
  // CurrentInstance() inside the handler names the tab, which is the token of the rendering it
  // started from.
  page->on_async = [&] { owner = app_->CurrentInstance(); };
  const std::string initial = PageToken();
  // IW_STATE is split like a form body into keys and values. A 3000-character text is ignored,
  // keeping the old state, while an empty text clears it.
  Async("BTNASYNC.DoOnAsyncClick", {{"IW_STATE", "calendario=agendaWeek 2026-12-14&x=1"}});
  EXPECT_EQ(page->Browser().StateOf("calendario"), "agendaWeek 2026-12-14");
  EXPECT_EQ(page->Browser().StateOf("x"), "1");
  EXPECT_EQ(owner, initial);
  Async("BTNASYNC.DoOnAsyncClick", {{"IW_STATE", "calendario=" + std::string(3000, 'a')}});
  EXPECT_EQ(page->Browser().StateOf("calendario"), "agendaWeek 2026-12-14");
  Async("BTNASYNC.DoOnAsyncClick", {{"IW_STATE", ""}});
  EXPECT_EQ(page->Browser().StateOf("calendario"), "");
  // Reported on its own (no event): kept, and named in the next rendering.
  web::Request report;
  report.method = "POST";
  report.path = "/$/state";
  report.body = Encode({{"IW_PAGE", PageSerial()},
                        {"IW_TOKEN", PageToken()},
                        {"IW_STATE", "calendario=month 2027-01-01"}});
  // A state report with no event answers 204, and the next rendering names the stored state.
  EXPECT_EQ(app_->Handle(report).status, 204);
  EXPECT_EQ(page->Browser().StateOf("calendario"), "month 2027-01-01");
  EXPECT_NE(Get().body.find("\"state\":{\"calendario\":\"month 2027-01-01\"}"), std::string::npos);
  report.body = Encode({{"IW_PAGE", PageSerial()},
                        {"IW_TOKEN", "0123456789abcdef0123456789abcdef"},
                        {"IW_STATE", "calendario=agendaDay 2027-01-01"}});
  // Reports with an unknown token or a foreign origin get 403 and leave the state unchanged.
  EXPECT_EQ(app_->Handle(report).status, 403);
  report.body = Encode({{"IW_PAGE", PageSerial()},
                        {"IW_TOKEN", PageToken()},
                        {"IW_STATE", "calendario=agendaDay 2027-01-01"}});
  report.headers["origin"] = "http://outro:8080";
  report.headers["host"] = "127.0.0.1:3070";
  EXPECT_EQ(app_->Handle(report).status, 403);
  EXPECT_EQ(page->Browser().StateOf("calendario"), "month 2027-01-01");
  const std::string first = PageToken();

  Async("BTNASYNC.DoOnAsyncClick");
  EXPECT_EQ(owner, first);
  Get();  // the page after a submit of that rendering's tab
  const std::string second = PageToken();
  // After a new rendering, IW_PREV naming the earlier token keeps the post in that earlier tab,
  // and later posts stay in it.
  Async("BTNASYNC.DoOnAsyncClick", {{"IW_PREV", first}});
  EXPECT_EQ(owner, first);
  Async("BTNASYNC.DoOnAsyncClick");  // it stays that tab
  EXPECT_EQ(owner, first);
  Get();  // another tab: it names no rendering, or one it cannot know
  // An IW_PREV the server never issued starts a new tab, owned by the latest rendering's token.
  Async("BTNASYNC.DoOnAsyncClick", {{"IW_PREV", "0123456789abcdef0123456789abcdef"}});
  EXPECT_EQ(owner, PageToken());
  EXPECT_NE(owner, first);
  EXPECT_NE(second, first);
}

// A refused submit marks the next rendering once, so that the browser puts
// back what was typed.
TEST_F(EventsTest, ARefusedSubmitMarksTheNextRenderingOnce) {
  // A submit that succeeds sets no mark; a thrown handler marks only the next rendering, and the
  // one after is clean again.
  Submit("BTNSAVE", {{"EDNOME", "x"}});
  EXPECT_EQ(Get().body.find("\"refused\":true"), std::string::npos);
  page->on_click = [] { throw std::runtime_error("recusado"); };
  Submit("BTNSAVE", {{"EDNOME", "x"}});
  EXPECT_NE(Get().body.find("\"refused\":true"), std::string::npos);
  EXPECT_EQ(Get().body.find("\"refused\":true"), std::string::npos);
}

// A field longer than 10,000 characters: the whole post is refused with a
// sentence naming the field, nothing of it is stored, no handler runs, and
// the value is not sent back. The limit counts characters, not bytes.
TEST_F(EventsTest, AFieldOverTheLengthLimitIsRefusedWhole) {
  // One character over the limit. Each case is tried as an async event and as a submit.
  const std::string long_text(10'001, 'a');
  struct Case {
    const char* what;
    std::string name, value;
    const char* sentence;
  };
  const Case cases[] = {
      {"a field of the page", "EDNOME", long_text, "O campo EDNOME tem mais de 10.000 caracteres"},
      {"a field of no control", "OUTRO", long_text, "Um campo tem mais de 10.000 caracteres"},
      {"a name too long", std::string(300, 'N'), "x", "Um campo tem mais de 10.000 caracteres"},
      {"a field of the framework", "IW_STATE", long_text, "Um campo tem mais de 10.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page->ednome->Text = "antes";
    page->last_params.clear();
    web::Response async =
        Async("BTNASYNC.DoOnAsyncClick", {{"EDNOME", "novo"}, {"EDEXIT", "x"}, {c.name, c.value}});
    EXPECT_EQ(async.status, 400);
    EXPECT_NE(async.body.find(c.sentence), std::string::npos) << async.body;
    EXPECT_NE(async.failure.find(c.sentence), std::string::npos) << async.failure;
    // The reply stays small, so the long value is not echoed back.
    EXPECT_LT(async.body.size(), 400u);
    EXPECT_EQ(page->ednome->Text, "antes");  // nothing stored, not even the short fields
    EXPECT_EQ(page->last_params, "");        // the handler did not run

    page->clicked_with = "nada";
    web::Response submit = Submit("BTNSAVE", {{"EDNOME", "novo"}, {c.name, c.value}});
    EXPECT_EQ(submit.status, 303);
    EXPECT_NE(submit.failure.find(c.sentence), std::string::npos) << submit.failure;
    EXPECT_EQ(page->clicked_with, "nada");
    EXPECT_EQ(page->ednome->Text, "antes");
    const std::string next = Get().body;
    EXPECT_NE(next.find(c.sentence), std::string::npos);
    EXPECT_NE(next.find("\"refused\":true"), std::string::npos);  // the browser puts it back
    // The refused value is not put in the next rendering either; the browser restores it itself on
    // the "refused" mark.
    EXPECT_EQ(next.find(std::string(200, 'a')), std::string::npos);
  }
  // At the limit, in two-byte characters (20,000 bytes), the value is taken.
  std::string at_limit;
  // 10,000 two-byte characters make 20,000 bytes, yet the value is accepted because the limit
  // counts characters.
  for (int i = 0; i < 10'000; ++i) at_limit += "\xc3\xa1";  // á
  EXPECT_EQ(Submit("BTNSAVE", {{"EDNOME", at_limit}}).failure, "");
  EXPECT_EQ(page->clicked_with, at_limit);
}

}  // namespace
}  // namespace webpagetest
