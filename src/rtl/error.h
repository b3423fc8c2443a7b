// rtl/error.h: the exception family of the run-time library.
//
// Every failure that a receptionist or an operator may read derives from
// rtl::Error (a std::runtime_error); its what() is a complete Portuguese
// sentence that can be shown in the browser as it stands. ConvertError is a
// text that could not be read as a number, date or time. Any thread may throw
// and catch these; they carry no shared state.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  // The sentence shown to the user; what() (for the operator's log) by
  // default. A failure whose what() holds technical text overrides it.
  virtual std::string UserMessage() const { return what(); }
  // True when the layer that raised it has already told the operator's log
  // (a repeated outage it reports once a minute): the request's catch then
  // writes no line of its own.
  virtual bool AlreadyLogged() const { return false; }
};

// A text that is not a valid integer, decimal, date or time.
class ConvertError : public Error {
 public:
  explicit ConvertError(const std::string& message) : Error(message) {}
};

// The StrTo... functions: reads text with its TryStrTo... counterpart; a text
// it refuses throws ConvertError "'<text>' não é <what>".
template <typename T, typename TryConvert>
T ConvertOrThrow(std::string_view text, TryConvert try_convert, const char* what) {
  T result{};
  if (!try_convert(text, result)) throw ConvertError("'" + std::string(text) + "' não é " + what);
  return result;
}

}  // namespace rtl
