// Page code's way to its session's data module: UserSession().
#pragma once

#include "data/user_session.h"
#include "host/ServerController.h"
