// The application toolkit's services that the launcher calls: start-up and the app
// window, the frame step, the scene builders, text fields, the popup menu, the message
// dialog, the table view, the app-drawn widgets, the drawing calls of the launcher's
// paint callbacks and the text layout report.
//
// Widget ids are the launcher's own small integers; node indices are the toolkit's,
// change at every rebuild and are -1 for "none". Texts handed over are borrowed.
#pragma once

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_custom.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_report.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/app/tk_table.h"
