// Page code's way to its session's data module: UserSession().
//
// The host's new-session handler stores each session's TIWUserSession in the
// session's Data slot; UserSession() reads it back through the page
// framework's per-thread current session. Valid only on a worker thread that
// is processing a request of a session; throws anywhere else.
#pragma once

#include "data/UserSessionUnit.h"

// The data module of the session whose request this thread is processing.
TIWUserSession* UserSession();
