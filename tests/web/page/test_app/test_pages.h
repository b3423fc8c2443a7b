// Small pages that exist only for the browser tests of the page framework.
// Each exercises one behaviour the pages of the application rely on; see
// tests/browser/framework.test.js. Like all pages they run on the worker
// thread that holds their session's lock.
#pragma once

#include <atomic>
#include <memory>

#include "../fake_binding.h"
#include "web/page/iw.h"

namespace webpagetest {

class TTestController : public web::TIWServerControllerBase {
 public:
  TTestController() {
    Port = 0;
    SessionTimeout = 10;
    ShowLoadingAnimation = true;
    AppName = "PageTest";
  }
};

// The main page (template Templates/ftestmain.html).
class Tftestmain : public web::TIWAppForm {
 public:
  explicit Tftestmain(web::TIWApplication* app);
  void IWAppFormShow() override;

  web::TIWEdit* ednome;
  web::TIWEdit* edscript;
  web::TIWButton* btnimprimir;
  web::TIWLabel* lbecho;
  web::TIWButton* btnorder;
  web::TIWLabel* lbstatus;
  web::TIWButton* btninit;
  web::TIWButton* btnopen;
  web::TIWLabel* lbshows;
  web::TIWButton* btnslow;
  web::TIWLabel* lbslow;
  web::TIWButton* btnmodal;
  web::TIWButton* btnerror;
  web::TIWButton* btnmessage;
  web::TIWButton* btnnotpl;
  web::TIWDBEdit* edvalor;
  web::TIWButton* btnvalor;
  web::TIWLabel* lbvalor;
  web::TIWModalWindow* IWModalWindow1;

 private:
  std::shared_ptr<FakeDataset> data_;
  int shows_ = 0;
  int slow_count_ = 0;
};

// A page shown over the main page (template Templates/fsecond.html).
class Tfsecond : public web::TIWAppForm {
 public:
  explicit Tfsecond(web::TIWApplication* app);
  web::TIWLabel* lbtitulo;
  web::TIWButton* btnvoltar;
  web::TIWButton* btnasyncvoltar;
};

// A page without template file: the default layout.
class Tfsemmodelo : public web::TIWAppForm {
 public:
  explicit Tfsemmodelo(web::TIWApplication* app);
  web::TIWEdit* edlivre;
  web::TIWButton* btnfechar;
};

}  // namespace webpagetest
