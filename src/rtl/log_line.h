// rtl/log_line.h: the shape of one line of an operator's log. Whatever a
// line quotes (a value a browser sent, an engine's message), it stays one
// line and at most kLogLineLimit bytes: a client cannot fill the disk or
// forge lines through it. The server's log sink passes every line through
// LogLine; nothing else caps. Pure function: any thread may call it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

inline constexpr std::size_t kLogLineLimit = 2048;

// `text` with line breaks and other control characters (tab aside) made
// blanks, cut at a character boundary so that with the note of what was
// left out ("… (1234 bytes omitidos)") it fits in kLogLineLimit bytes.
std::string LogLine(std::string_view text);

}  // namespace rtl
