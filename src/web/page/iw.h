// web/page/iw.h: everything page code needs from the page framework, in one
// include. See form.h for how page code uses it.
#pragma once

#include "web/page/application.h"
#include "web/page/control.h"
#include "web/page/controls.h"
#include "web/page/data_binding.h"
#include "web/page/db_controls.h"
#include "web/page/form.h"
#include "web/page/modal_window.h"
#include "web/page/object.h"
#include "web/page/server_controller.h"
#include "web/page/template_processor.h"
