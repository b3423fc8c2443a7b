// Registrations, the session factory, the Data slot and CurrentApplication().
#include <stdexcept>

#include "page_fixture.h"

namespace webpagetest {
namespace {

// Records, in order, what the controller, the page and the modules do, so a test can compare the
// exact sequence. SessionTest::SetUp clears it before each test.
std::vector<std::string> g_log;

// Its destructor logs, so a test can see when the session destroys its Data. The value 7 shows up
// as "data 7" in the page's creation log.
struct Module : web::TObjectBase {  // a data module deriving from the slot's base
  ~Module() override { g_log.push_back("module destroyed"); }
  int value = 7;
};

// Shows that the Data slot also takes objects without the TObjectBase base; asking such a slot for
// a Module yields null.
struct PlainModule {  // one that knows nothing of the web layer
  ~PlainModule() { g_log.push_back("plain destroyed"); }
  std::string name = "plain";
};

class TTestController : public web::TIWServerControllerBase {
 public:
  TTestController() {
    Port = 3070;
    AppName = "MyApp";
    // Runs while the new session is already current. It throws when fail is set, which lets a test
    // check that the factory passes the failure on; otherwise it installs a Module as the
    // session's data.
    OnNewSession = [](web::TIWApplication* session) {
      g_log.push_back("new session");
      EXPECT_EQ(web::CurrentApplication(), session);
      if (fail) throw std::runtime_error("Banco de dados inacessível");
      session->Data = std::make_unique<Module>();
    };
  }
  // Static, so the capture-free handler can read it. Reset to false in each SetUp.
  static inline bool fail = false;
};

class Tfmainpage : public web::TIWAppForm {
 public:
  explicit Tfmainpage(web::TIWApplication* app) : TIWAppForm(app) {
    btnfechar = new web::TIWButton(this, "btnfechar");
    // Releasing the only page makes the application build a new main page, which the release test
    // counts through instances.
    btnfechar->OnClick = [this](web::TObject*) { Release(); };
    ++instances;
  }
  ~Tfmainpage() override { g_log.push_back("page destroyed"); }
  void IWAppFormCreate() override {
    g_log.push_back("create");
    // The session's data is reachable from the creation handler.
    auto* module = web::CurrentApplication()->DataAs<Module>();
    g_log.push_back(module ? "data " + std::to_string(module->value) : "no data");
  }
  void IWAppFormShow() override { g_log.push_back("show"); }
  web::TIWButton* btnfechar;
  static inline int instances = 0;
};

class SessionTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    g_log.clear();
    TTestController::fail = false;
    // Both registrations must come before MakeSessionFactory. PageTest::TearDown undoes them.
    web::SetServerControllerClass<TTestController>();
    web::SetAsMainForm<Tfmainpage>();
  }
};

TEST_F(SessionTest, NewSessionThenMainPageCreatedAndShown) {
  ASSERT_NE(web::ServerController(), nullptr);
  EXPECT_EQ(web::ServerController()->Port, 3070);
  // This controller sets neither value, so these checks see the base class's own values.
  EXPECT_EQ(web::ServerController()->SessionTimeout, 10);
  EXPECT_TRUE(web::ServerController()->ShowLoadingAnimation);
  auto factory = web::MakeSessionFactory();
  std::unique_ptr<web::SessionApp> session = factory();
  // The order shows that the handler ran before the page was built, so the page's creation handler
  // already saw the data.
  EXPECT_EQ(g_log, (std::vector<std::string>{"new session", "create", "data 7", "show"}));
  // Once the factory returns, no application is current any more.
  EXPECT_EQ(web::CurrentApplication(), nullptr);
  auto* app = dynamic_cast<web::TIWApplication*>(session.get());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->ActiveForm()->ClassName(), "Tfmainpage");
  g_log.clear();
  session.reset();
  // Pages go before the data module.
  EXPECT_EQ(g_log, (std::vector<std::string>{"page destroyed", "module destroyed"}));
}

TEST_F(SessionTest, FailingNewSessionHandlerFailsTheFactory) {
  TTestController::fail = true;
  auto factory = web::MakeSessionFactory();
  try {
    factory();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Banco de dados inacessível");
  }
  EXPECT_EQ(web::CurrentApplication(), nullptr);
}

TEST_F(SessionTest, ReleasingTheLastPageMakesANewMainPage) {
  auto session = web::MakeSessionFactory()();
  auto* app = static_cast<web::TIWApplication*>(session.get());
  web::Request get{"GET", "/", "", {}, ""};
  app->Handle(get);
  int before = Tfmainpage::instances;
  web::Request post{"POST",
                    "/$/submit",
                    "",
                    {},
                    "IW_PAGE=" + std::to_string(app->ActiveForm()->SerialNumber()) + "&IW_TOKEN=" +
                        app->ActiveForm()->Browser().Latest() + "&IW_ACTION=BTNFECHAR"};
  EXPECT_EQ(app->Handle(post).status, 303);
  // The released page was the last one, so exactly one new main page was constructed.
  EXPECT_EQ(Tfmainpage::instances, before + 1);
  ASSERT_NE(app->ActiveForm(), nullptr);
  EXPECT_EQ(app->Handle(get).status, 200);
}

TEST_F(SessionTest, DataSlotHoldsObjectsOfAnyClass) {
  web::TIWApplication app;
  app.SetData(std::make_unique<PlainModule>());
  ASSERT_NE(app.DataAs<PlainModule>(), nullptr);
  EXPECT_EQ(app.DataAs<PlainModule>()->name, "plain");
  EXPECT_EQ(app.DataAs<Module>(), nullptr);
  app.SetData(std::make_unique<Module>());
  // Replacing the data destroys the object that was there before.
  EXPECT_EQ(g_log.back(), "plain destroyed");
  EXPECT_EQ(app.DataAs<Module>()->value, 7);
}

TEST_F(SessionTest, ApplicationPathEndsWithASlash) {
  web::TIWApplication app;
  // A slash is added to the path that PageTest::SetUp gave SetApplicationPath.
  EXPECT_EQ(app.ApplicationPath(), dir_.string() + "/");
}

}  // namespace
}  // namespace webpagetest
