// The server's side of web/session_services.h: the process-wide registries
// of private files and live topics. Any thread.
#include "web/session_services.h"

#include "web/server/live_topics.h"
#include "web/server/session_files.h"

namespace web {

void GiveFileToSession(const std::filesystem::path& file) {
  SessionFiles::Shared().Give(file);
}

std::uint64_t PublishTopic(std::string_view topic) {
  return LiveTopics::Shared().Publish(topic);
}

std::uint64_t TopicCounter(std::string_view topic) {
  return LiveTopics::Shared().Counter(topic);
}

void GrantTopic(std::string_view topic) {
  LiveTopics::Shared().Grant(topic);
}

}  // namespace web
