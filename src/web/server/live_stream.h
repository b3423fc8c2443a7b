// What a Connection keeps while it streams a page's live notices (server-
// sent events of one LiveTopics topic). Internal to the server: created and
// used on the connection's I/O thread only (live_stream.cpp).
#pragma once

#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "web/server/live_topics.h"

namespace web {

struct LiveState {
  explicit LiveState(const boost::asio::any_io_executor& executor) : keepalive(executor) {}

  std::unique_ptr<LiveTopics::Listener> listener;  // null once the stream ended
  std::string topic;
  std::uint64_t latest = 0;  // the topic's counter as last told
  std::uint64_t sent = 0;    // the counter the browser was last sent
  bool sent_any = false;     // false until the browser has a counter
  bool ping = false;         // a keep-alive comment is due
  bool writing = false;      // a write is under way
  bool ended = false;
  std::string head;  // status and headers, until the first write
  std::string out;   // the text being written
  boost::asio::steady_timer keepalive;
  std::array<char, 512> discard{};  // what the browser sends meanwhile (nothing, normally)
};

// The first lines of the stream: status, headers and the browser's retry
// delay for a dropped connection.
std::string LiveStreamHead(unsigned version);
// One event: "id: <counter>\ndata: {"topico":"<topic>","contador":<counter>}\n\n".
std::string LiveEvent(const std::string& topic, std::uint64_t counter);
// The value of `name` in a raw query string ("a=1&b=2"), undecoded; empty
// when absent.
std::string QueryValue(std::string_view query, std::string_view name);

}  // namespace web
