// A caller's host window as the owner of a dialog. The handle carries a
// window id: the id of a QWidget of this process makes that widget the
// dialog's parent; on X11 the id of another toolkit's window makes it the
// dialog's transient parent, and the dialog is centred over it. Any other
// handle, or none, leaves the dialog without owner, centred on the screen.
//
// Threads: GUI thread only.
#pragma once

#include "twain_ui_api.h"

class QWidget;

namespace twainui {

// The in-process widget the handle names, or null.
QWidget* parent_widget(host_window_handle handle);
// For a dialog made without a widget parent: ties it to a foreign X11 window.
void attach_to_host(QWidget* dialog, host_window_handle handle);

}  // namespace twainui
