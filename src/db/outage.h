// db/outage.h: the process's record of its database being unreachable.
//
// When an engine call fails because the connection or the database is gone
// (DatabaseError::IsConnectionLost: a server stopped, the network lost, the
// file moved away or unreadable, the database shut down), the layer notes it
// here. While such an outage lasts:
//   - attaches are tried at most once per retry interval, by one caller at a
//     time (MayTryAttach); the others fail at once with "Banco de dados
//     indisponível", so no request waits on a database known to be down;
//   - the operator's log gets one line when it starts, at most one a minute
//     while it lasts (with the count of failures left out) and one when an
//     attach succeeds again (with its length).
// Sessions that saw their attachment fail compare ConnectionLossesOnThisThread
// before and after a request, and attach again at their next one.
//
// Threads: every function may be called from any thread; the log function
// is called with the record's lock released.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "db/engine_watch.h"

namespace db {

// Where the outage lines go (null: nowhere); the retry interval for
// attaches while the database is down, and the interval between log lines.
void SetOutageLog(EngineLog log, std::chrono::milliseconds retry = std::chrono::seconds(1),
                  std::chrono::milliseconds log_every = std::chrono::minutes(1));

// An engine call failed with a connection-level error (`detail`: the
// engine's text, for the log).
void NoteConnectionLost(const std::string& detail);

// An attach succeeded: an outage, if any, ends.
void NoteConnected();

// True when an attach may be tried now (no outage, or this caller takes the
// one try of the interval); false: fail at once, the database is down.
bool MayTryAttach();

// True while an outage lasts.
bool DatabaseUnreachable();

// How many connection-level failures this thread has seen (never decreases).
std::uint64_t ConnectionLossesOnThisThread();

}  // namespace db
