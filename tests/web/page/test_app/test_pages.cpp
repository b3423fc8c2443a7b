/*
 * Builds the pages the test server shows. Each constructor creates controls under the names that
 * the templates and browser tests look up, and attaches click handlers that set captions, queue
 * scripts, open or release pages, or throw. Tftestmain keeps a FakeDataset that it shares with its
 * data-bound edit, and counts its own shows and slow clicks. The slow handler also records, in
 * process-wide counters, the largest number of such handlers that were running at the same moment.
 */
#include "test_pages.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace webpagetest {

namespace {

// Handlers of one session never overlap; these count overlaps across calls.
std::atomic<int> g_in_flight{0};
// Only ever raised, never lowered, so it holds the highest overlap seen since the process started,
// across every session.
std::atomic<int> g_max_in_flight{0};

}  // namespace

Tftestmain::Tftestmain(web::TIWApplication* app) : TIWAppForm(app) {
  // One row whose VALOR field is "150,00". Because the list is not empty, the current record
  // starts at 1.
  data_ = std::make_shared<FakeDataset>(std::vector<FakeDataset::Row>{{{"VALOR", "150,00"}}});

  ednome = new web::TIWEdit(this, "ednome");
  ednome->Css = "form-control";
  edscript = new web::TIWEdit(this, "edscript");
  edscript->Text = "antigo";

  btnimprimir = new web::TIWButton(this, "btnimprimir");  // placed by {%BTNIMPRIMIR%}
  lbecho = new web::TIWLabel(this, "lbecho");
  lbecho->Caption = "";
  // Echoes both edit texts, so a test can check that the posted values reached the controls before
  // the handler ran.
  btnimprimir->OnAsyncClick = [this](web::TObject*, web::TStringList*) {
    lbecho->Caption = "nome=" + ednome->Text + "|script=" + edscript->Text;
  };

  btnorder = new web::TIWButton(this, "btnorder");
  lbstatus = new web::TIWLabel(this, "lbstatus");
  lbstatus->Caption = "antes";
  btnorder->OnAsyncClick = [this](web::TObject*, web::TStringList*) {
    lbstatus->Caption = "atualizado";
    // The first script reads LBSTATUS, so it shows whether the new caption is applied before the
    // queued scripts run. The second throws on purpose between two pushes to window.order.
    auto* reply = WebApplication()->CallBackResponse();
    reply->AddJavaScriptToExecute(
        "window.order.push('s1:' + document.getElementById('LBSTATUS').textContent);");
    reply->AddJavaScriptToExecute("throw new Error('falha proposital');");
    reply->AddJavaScriptToExecute("window.order.push('s2');");
  };

  btninit = new web::TIWButton(this, "btninit");
  btninit->OnClick = [this](web::TObject*) {
    // The script counts in sessionStorage how many times the page's init code has run.
    AddToInitProc(
        "sessionStorage.setItem('initRuns', String(Number(sessionStorage.getItem('initRuns') || 0) "
        "+ 1));");
  };

  btnopen = new web::TIWButton(this, "btnopen");
  btnopen->OnClick = [this](web::TObject*) { (new Tfsecond(WebApplication()))->Show(); };
  lbshows = new web::TIWLabel(this, "lbshows");

  btnslow = new web::TIWButton(this, "btnslow");
  lbslow = new web::TIWLabel(this, "lbslow");
  btnslow->OnAsyncClick = [this](web::TObject*, web::TStringList*) {
    int now = ++g_in_flight;
    int seen = g_max_in_flight.load();
    // compare_exchange_weak reloads seen when it fails, so the loop ends once the stored maximum
    // is at least now. For example, with a stored maximum of 1, a call with now 2 stores 2.
    while (now > seen && !g_max_in_flight.compare_exchange_weak(seen, now)) {
    }
    // 300 ms leaves room for a second click to overlap this one if handlers of a session ran
    // together.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ++slow_count_;
    --g_in_flight;
    lbslow->Caption =
        "count=" + std::to_string(slow_count_) + " max=" + std::to_string(g_max_in_flight.load());
  };

  IWModalWindow1 = new web::TIWModalWindow(this, "IWModalWindow1");
  IWModalWindow1->Title = "Imprimir";
  IWModalWindow1->WidthPercent = 70;
  IWModalWindow1->HeightPercent = 95;
  btnmodal = new web::TIWButton(this, "btnmodal");
  btnmodal->OnAsyncClick = [this](web::TObject*, web::TStringList*) {
    // Src is set before Show, so the window opens on that file.
    IWModalWindow1->Src = "/files/hello.html";
    IWModalWindow1->Show();
  };

  btnerror = new web::TIWButton(this, "btnerror");
  btnerror->OnAsyncClick = [](web::TObject*, web::TStringList*) {
    // The message holds HTML characters, so tests can check how the error is escaped.
    throw std::runtime_error("Falha de teste <b>&</b>");
  };
  btnmessage = new web::TIWButton(this, "btnmessage");
  btnmessage->OnAsyncClick = [this](web::TObject*, web::TStringList*) {
    // The quotes and the closing script tag test how the message is escaped inside a script.
    WebApplication()->ShowMessage("Olá \"mundo\" </script>");
  };

  btnnotpl = new web::TIWButton(this, "btnnotpl");
  btnnotpl->OnClick = [this](web::TObject*) { (new Tfsemmodelo(WebApplication()))->Show(); };

  edvalor = new web::TIWDBEdit(this, "edvalor");
  edvalor->DataSource = data_;
  edvalor->DataField = "VALOR";
  edvalor->AutoEditable = false;
  btnvalor = new web::TIWButton(this, "btnvalor");
  lbvalor = new web::TIWLabel(this, "lbvalor");
  // Reports how many writes the dataset logged and its current VALOR, so a test can see whether a
  // posted edvalor value reached the data while AutoEditable is false.
  btnvalor->OnAsyncClick = [this](web::TObject*, web::TStringList*) {
    lbvalor->Caption =
        "writes=" + std::to_string(data_->writes.size()) + " valor=" + data_->FieldText("VALOR");
  };
}

void Tftestmain::IWAppFormShow() {
  // Counts every show, so a test can tell when this page was shown again.
  lbshows->Caption = "shows=" + std::to_string(++shows_);
}

Tfsecond::Tfsecond(web::TIWApplication* app) : TIWAppForm(app) {
  lbtitulo = new web::TIWLabel(this, "lbtitulo");
  lbtitulo->Caption = "Segunda página";
  btnvoltar = new web::TIWButton(this, "btnvoltar");
  btnvoltar->OnClick = [this](web::TObject*) { Release(); };
  btnasyncvoltar = new web::TIWButton(this, "btnasyncvoltar");
  btnasyncvoltar->OnAsyncClick = [this](web::TObject*, web::TStringList*) { Release(); };
}

Tfsemmodelo::Tfsemmodelo(web::TIWApplication* app) : TIWAppForm(app) {
  edlivre = new web::TIWEdit(this, "edlivre");
  // These positions take effect only through the default layout, since this page has no template.
  edlivre->Left = 100;
  edlivre->Top = 20;
  btnfechar = new web::TIWButton(this, "btnfechar");
  btnfechar->Left = 100;
  btnfechar->Top = 60;
  btnfechar->Width = 90;
  btnfechar->OnClick = [this](web::TObject*) { Release(); };
}

}  // namespace webpagetest
