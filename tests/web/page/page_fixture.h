// Shared set-up of the page framework's unit tests: a temporary application
// folder with a Templates folder, an application (session) to put pages in,
// and helpers that send requests straight to TIWApplication::Handle.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web/common/escape.h"
#include "web/page/html_util.h"
#include "web/page/iw.h"

namespace webpagetest {

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/webpage-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::filesystem::create_directories(dir_ / "Templates");
    web::SetApplicationPath(dir_.string());
    app_ = std::make_unique<web::TIWApplication>();
  }
  void TearDown() override {
    app_.reset();
    web::ResetRegistrationsForTesting();
    std::filesystem::remove_all(dir_);
  }

  void WriteTemplate(const std::string& file, const std::string& html) {
    std::ofstream(dir_ / "Templates" / file, std::ios::binary) << html;
  }

  web::Response Get() {
    web::Request r;
    r.method = "GET";
    r.path = "/";
    return app_->Handle(r);
  }

  static std::string Encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [k, v] : pairs) {
      if (!out.empty()) out += "&";
      auto enc = [](const std::string& s) {
        std::string e;
        static const char* hex = "0123456789ABCDEF";
        for (unsigned char c : s) {
          if (isalnum(c) || c == '-' || c == '_' || c == '.')
            e.push_back(static_cast<char>(c));
          else {
            e.push_back('%');
            e.push_back(hex[c >> 4]);
            e.push_back(hex[c & 15]);
          }
        }
        return e;
      };
      out += enc(k) + "=" + enc(v);
    }
    return out;
  }

  std::string PageSerial() { return std::to_string(app_->ActiveForm()->SerialNumber()); }
  // The token of the active page's latest rendering, as its browser posts it.
  std::string PageToken() { return app_->ActiveForm()->Browser().Latest(); }

  web::Response Submit(const std::string& action,
                       std::vector<std::pair<std::string, std::string>> values = {}) {
    values.insert(values.begin(),
                  {{"IW_PAGE", PageSerial()}, {"IW_TOKEN", PageToken()}, {"IW_ACTION", action}});
    web::Request r;
    r.method = "POST";
    r.path = "/$/submit";
    r.body = Encode(values);
    return app_->Handle(r);
  }

  web::Response Async(const std::string& event,
                      std::vector<std::pair<std::string, std::string>> values = {}) {
    values.insert(values.begin(),
                  {{"IW_PAGE", PageSerial()}, {"IW_TOKEN", PageToken()}, {"IW_EVENT", event}});
    web::Request r;
    r.method = "POST";
    r.path = "/$/async";
    r.body = Encode(values);
    web::Response response = app_->Handle(r);
    // A handler that pauses answers when its pause is over: the server
    // would call Resume then.
    if (response.resume_after.count() > 0) response = app_->Resume();
    return response;
  }

  std::filesystem::path dir_;
  std::unique_ptr<web::TIWApplication> app_;
};

// Number of non-overlapping occurrences of `what` in `text`.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + what.size()))
    ++n;
  return n;
}

}  // namespace webpagetest
