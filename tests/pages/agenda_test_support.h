// What the agenda page tests share: a session on a fresh test database with
// the agenda page as its main page, driven through the page framework's own
// request handling (GET "/", POST "/$/async", POST "/$/submit"), and a small
// JSON reader for the asynchronous replies and the load-time scripts.
//
// One harness per test, used on the test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/UserSessionUnit.h"
#include "pages/agenda/uprincipal.h"
#include "rtl/datetime.h"
#include "script_lines.h"
#include "test_database.h"
#include "web/page/application.h"
#include "web/page/iw.h"

namespace agenda_test {

// ------------------------------------------------------------------- JSON

struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  const Json* Find(const std::string& name) const {
    for (const auto& [key, value] : members)
      if (key == name) return &value;
    return nullptr;
  }
  // The strings of an array member ("scripts", "init"); empty when absent.
  std::vector<std::string> Strings(const std::string& name) const {
    std::vector<std::string> out;
    if (const Json* array = Find(name))
      for (const Json& item : array->items) out.push_back(item.text);
    return out;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text, std::size_t pos = 0) : s_(text), pos_(pos) {}
  Json Read() {
    Blank();
    if (pos_ >= s_.size()) throw std::runtime_error("JSON ended early");
    const char c = s_[pos_];
    Json v;
    if (c == '{') {
      v.kind = Json::kObject;
      Items('}', [&] {
        Blank();
        std::string key = String();
        Blank();
        Expect(':');
        v.members.emplace_back(key, Read());
      });
      return v;
    }
    if (c == '[') {
      v.kind = Json::kArray;
      Items(']', [&] { v.items.push_back(Read()); });
      return v;
    }
    if (c == '"') {
      v.kind = Json::kString;
      v.text = String();
      return v;
    }
    if (s_.compare(pos_, 4, "true") == 0) {
      pos_ += 4;
      v.kind = Json::kBool;
      v.boolean = true;
      return v;
    }
    if (s_.compare(pos_, 5, "false") == 0) {
      pos_ += 5;
      v.kind = Json::kBool;
      return v;
    }
    if (s_.compare(pos_, 4, "null") == 0) {
      pos_ += 4;
      return v;
    }
    std::size_t used = 0;
    v.kind = Json::kNumber;
    v.number = std::stod(s_.substr(pos_, 32), &used);
    pos_ += used;
    return v;
  }

 private:
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  void Blank() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
      ++pos_;
  }
  void Expect(char c) {
    if (Peek() != c)
      throw std::runtime_error(std::string("JSON: expected ") + c + " at " + std::to_string(pos_));
    ++pos_;
  }
  // The items of an object or array from its opening character to `close`,
  // comma-separated, each read by `item`.
  template <class ReadItem>
  void Items(char close, ReadItem item) {
    ++pos_;
    Blank();
    if (Peek() == close) {
      ++pos_;
      return;
    }
    for (;;) {
      item();
      Blank();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      Expect(close);
      return;
    }
  }
  static void Utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  unsigned Hex4() {
    unsigned v = static_cast<unsigned>(std::stoul(s_.substr(pos_, 4), nullptr, 16));
    pos_ += 4;
    return v;
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      char e = s_[pos_++];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
            pos_ += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
          }
          Utf8(out, cp);
          break;
        }
        default: out.push_back(e);
      }
    }
    Expect('"');
    return out;
  }

  const std::string& s_;
  std::size_t pos_;
};

// A fixed "now" (ScopedClock) the day before the small fixture's day agenda
// (15/01/2030, 10:00): tests about that agenda see it ahead whatever the day
// they run on.
inline rtl::TDateTime BeforeTheFixtureDay() {
  return rtl::EncodeDate(2030, 1, 14) + rtl::EncodeTime(10, 0, 0);
}

// The small fixture's day agenda moved 30 days ahead of the database's
// today: inside the calendar's window (which the database's current_date
// bounds, past any fixed clock) whatever the day the test runs on.
inline constexpr const char* kFixtureDayAhead =
    "UPDATE AGENDAMENTO SET DATA = CURRENT_DATE + 30 WHERE CODAGENDAMENTO = 1";

// The first group of every match of `pattern` in `text`, in order.
inline std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    found.push_back((*it)[1]);
  return found;
}

inline Json ParseJson(const std::string& text) {
  return JsonReader(text).Read();
}

// The argument of IW.start({...}) in a rendered page.
inline Json PageStart(const std::string& html) {
  const std::size_t at = html.find("IW.start(");
  if (at == std::string::npos) throw std::runtime_error("page without IW.start");
  return JsonReader(html, at + 9).Read();
}

inline std::string UrlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// ---------------------------------------------------------- application

// The source tree, found from this file's place (tests/pages/...).
inline std::filesystem::path SourceRoot() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

// An application folder of its own: the page's template and the record-sheet
// template copied from the source tree, and an empty wwwroot/pdf.
class AppFolder {
 public:
  AppFolder() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/agenda-app-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::create_directories(path_ / "Templates");
    fs::create_directories(path_ / "files" / "relatorios");
    fs::create_directories(path_ / "wwwroot" / "pdf");
    fs::copy_file(SourceRoot() / "Templates" / "fprincipal.html",
                  path_ / "Templates" / "fprincipal.html");
    const fs::path rtm = SourceRoot() / "files" / "relatorios" / "prontuario.rtm";
    if (fs::exists(rtm)) fs::copy_file(rtm, path_ / "files" / "relatorios" / "prontuario.rtm");
  }
  ~AppFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  AppFolder(const AppFolder&) = delete;
  AppFolder& operator=(const AppFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The reply of an asynchronous event.
struct AsyncReply {
  int status = 0;
  Json json;
  std::vector<std::string> scripts;
  std::string alert;  // the error alert, "" when none
  // The new rendering (or value) of a control in the reply's updates.
  std::string Html(const std::string& id) const { return Update(id, "html"); }
  std::string Value(const std::string& id) const { return Update(id, "value"); }
  bool Updated(const std::string& id) const {
    if (const Json* updates = json.Find("updates"))
      for (const Json& u : updates->items)
        if (const Json* i = u.Find("id"); i && i->text == id) return true;
    return false;
  }

 private:
  std::string Update(const std::string& id, const std::string& what) const {
    if (const Json* updates = json.Find("updates"))
      for (const Json& u : updates->items)
        if (const Json* i = u.Find("id"); i && i->text == id)
          if (const Json* v = u.Find(what)) return v->text;
    return {};
  }
};

// A session on its own database and application folder, on the agenda page.
class AgendaSession {
 public:
  // `prepare` runs on the database before the session connects; the session's
  // settings name the application folder and printer_program (default: an
  // "impressor" in the folder, which does not exist).
  explicit AgendaSession(testdb::Fixture fixture = testdb::Fixture::kSmall,
                         const std::vector<std::string>& prepare = {},
                         const std::string& printer_program = {})
      : database_(fixture) {
    for (const std::string& sql : prepare) database_.Exec(sql);
    web::SetApplicationPath(folder_.Path().string() + "/");
    data::Settings settings;
    settings.app_folder = folder_.Path().string();
    settings.database = {database_.Path(), database_.User(), database_.Password()};
    settings.printer_program =
        printer_program.empty() ? settings.app_folder + "/impressor" : printer_program;
    settings.print_spool = settings.app_folder + "/spool";
    app_ = std::make_unique<web::TIWApplication>();
    app_->SetData(std::make_unique<TIWUserSession>(settings));
    web::CurrentApplicationScope scope(app_.get());
    page_ = new Tfprincipal(app_.get());
    page_->Show();
  }
  ~AgendaSession() { app_.reset(); }

  testdb::TestDatabase& Database() { return database_; }
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  Tfprincipal& Page() { return *page_; }
  web::TIWApplication& App() { return *app_; }
  TIWUserSession& Session() { return *app_->DataAs<TIWUserSession>(); }

  // GET "/": the page's HTML.
  std::string Get() {
    web::Request r;
    r.method = "GET";
    r.path = "/";
    web::Response response = app_->Handle(r);
    EXPECT_EQ(response.status, 200) << response.body;
    return response.body;
  }
  // The load-time scripts of the next full rendering.
  std::vector<std::string> InitScripts() { return PageStart(Get()).Strings("init"); }

  // An asynchronous click of `control` carrying `values` (element ids).
  AsyncReply Click(const std::string& control,
                   const std::map<std::string, std::string>& values = {}) {
    web::Request r;
    r.method = "POST";
    r.path = "/$/async";
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = "IW_PAGE=" + std::to_string(page_->SerialNumber()) +
             "&IW_TOKEN=" + page_->Browser().Latest() + "&IW_EVENT=" + control + ".DoOnAsyncClick";
    for (const auto& [id, value] : values) r.body += "&" + UrlEncode(id) + "=" + UrlEncode(value);
    web::Response response = app_->Handle(r);
    // A handler that pauses (the patient search, a print waiting for its
    // outcome) answers when its pause is over: the server calls Resume
    // then, and again for each further pause the answer asks for.
    while (response.resume_after.count() > 0) {
      std::this_thread::sleep_for(response.resume_after);
      response = app_->Resume();
    }
    AsyncReply reply;
    reply.status = response.status;
    reply.json = ParseJson(response.body);
    reply.scripts = reply.json.Strings("scripts");
    if (const Json* alert = reply.json.Find("alert")) reply.alert = alert->text;
    return reply;
  }

  // An ordinary submit clicking `control` with `values`; returns the status
  // (303 on success: the page is then fetched with Get()).
  int Submit(const std::string& control, const std::map<std::string, std::string>& values = {}) {
    web::Request r;
    r.method = "POST";
    r.path = "/$/submit";
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = "IW_PAGE=" + std::to_string(page_->SerialNumber()) +
             "&IW_TOKEN=" + page_->Browser().Latest() + "&IW_ACTION=" + control;
    for (const auto& [id, value] : values) r.body += "&" + UrlEncode(id) + "=" + UrlEncode(value);
    return app_->Handle(r).status;
  }

 private:
  testdb::TestDatabase database_;
  AppFolder folder_;
  std::unique_ptr<web::TIWApplication> app_;
  Tfprincipal* page_ = nullptr;
};

// Splits the load-time script text into the calendar scripts it carries.
inline std::vector<std::string> CalendarScripts(const std::string& init) {
  std::vector<std::string> out;
  const std::string start = "$(document).ready(function() {";
  const std::string end = "    });\r\n";
  std::size_t pos = 0;
  while ((pos = init.find(start, pos)) != std::string::npos) {
    std::size_t stop = init.find(end, pos);
    if (stop == std::string::npos) break;
    out.push_back(init.substr(pos, stop + end.size() - pos));
    pos = stop + end.size();
  }
  return out;
}

}  // namespace agenda_test
