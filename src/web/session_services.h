// The seam the other way: what page code may ask of the HTTP server for the
// session whose request runs on the calling thread. The server implements
// it (web/server/session_services.cpp); pages include this header and
// nothing of web/server.
//
// - A session's private files: a file given here (a sheet the session
//   printed) is served only to that session and removed when it ends.
// - Live notices: a change of a topic is announced to the pages listening to
//   it (kLivePath); a page may listen only to topics its session was granted.
//
// Any thread may call them; GiveFileToSession and GrantTopic act on the
// session serving on the calling thread (nothing without one).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace web {

// The session whose request the calling thread is serving, or empty.
const std::string& CurrentSessionId();

// Gives `file` (a private name of a static folder) to the current session.
void GiveFileToSession(const std::filesystem::path& file);

// One more change of `topic`: listeners are told; returns the new counter.
std::uint64_t PublishTopic(std::string_view topic);

// The topic's counter now (0 before its first change).
std::uint64_t TopicCounter(std::string_view topic);

// Lets the current session listen to `topic`.
void GrantTopic(std::string_view topic);

}  // namespace web
