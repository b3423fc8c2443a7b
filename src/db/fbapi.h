// db/fbapi.h: the layer's private glue to Firebird's C++ interface.
//
// Owns nothing global but the master interface's dispatcher, fetched once.
// Status(): a status wrapper of the calling thread, cleared before each call
// (thread_local, so any thread may use it). Check() turns an error status into
// a DatabaseError with the database's own message and ISC codes.
// FbRef<T> owns one reference-counted Firebird object and releases it.
// Only the layer's .cpp files include this header.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>

#include "db/error.h"

namespace db::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Provider();

// The calling thread's status wrapper, already cleared.
Firebird::CheckStatusWrapper& Status();
// Throws DatabaseError when the status holds an error.
void Check(Firebird::CheckStatusWrapper& status);
[[noreturn]] void Throw(Firebird::IStatus* status);

// Owns one reference of a Firebird interface (release() on destruction).
template <class T>
class FbRef {
 public:
  FbRef() = default;
  explicit FbRef(T* p) : p_(p) {}
  ~FbRef() { reset(); }
  FbRef(const FbRef&) = delete;
  FbRef& operator=(const FbRef&) = delete;
  FbRef(FbRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  FbRef& operator=(FbRef&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  void reset(T* p = nullptr) {
    if (p_) p_->release();
    p_ = p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* release_ownership() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  T* p_ = nullptr;
};

// A result set that is closed (not only released) when it goes out of scope.
class Cursor {
 public:
  explicit Cursor(Firebird::IResultSet* rs) : rs_(rs) {}
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  Firebird::IResultSet* get() const { return rs_; }
  // Closes now, reporting errors.
  void Close();

 private:
  Firebird::IResultSet* rs_;
};

// Day 0 of TDateTime (30/12/1899) in Firebird's day count (17/11/1858 = 0).
inline constexpr int kIscDateOffset = 15018;
inline constexpr double kIscTimeUnitsPerDay = 864000000.0;  // 1/10000 s

// Bytes a character takes in a character set (UTF8 4, UNICODE_FSS 3, others 1).
unsigned BytesPerChar(unsigned char_set);

}  // namespace db::fb
