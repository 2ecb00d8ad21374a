#pragma once
// The X11 backend: editor windows inside a host's X window, through XCB with one display connection per
// attached host window (never Xlib, whose process-wide error handler would end the host on an X error).
//
// Nothing here touches X until a binding attaches a host window; the headless backend stays installed until
// then. How a binding uses it:
//
//   platform::WindowHandle host = platform::x11::AttachHostWindow(xid, loop); // the host's X11 window id
//   editor->OpenWindow(host);            // the editor's window becomes an X child window of xid
//   ...                                  // loop calls the window's task (RunLoop.h) on the GUI thread
//   editor->CloseWindow();
//   platform::x11::DetachHostWindow(host); // unregisters from the loop, closes the connection
//
// The host window stands for xid in the platform layer (at the top left of its own screen space): the
// editor's window is its child; it follows xid's size whenever the host changes it, and resizing it (a VST2
// editor does when the host will not) resizes xid. It holds no pixels (xid is the host's to draw), so that a
// host window of any size costs nothing; the editor's window keeps the size the editor gives it. The backend
// never touches any other window of the host.

#include "platform/RunLoop.h"
#include "platform/Types.h"

#include <cstdint>

struct xcb_connection_t;

namespace platform::x11 {

// Connects to the display of $DISPLAY, installs the X11 backend if another one is installed and registers
// the host window's task with the loop. Null when there is no display, the window id is not a window of it
// or the loop refuses.
WindowHandle AttachHostWindow(uint32_t parentWindowId, RunLoop& loop);
// Unregisters the task, destroys what is left inside the host window and closes the connection.
void DetachHostWindow(WindowHandle host);

// The X window id that shows a platform window (0 when none).
uint32_t NativeWindow(WindowHandle window);
// X errors received on the backend's connections since it was installed.
unsigned ErrorCount();

// A connection to the display of $DISPLAY (and its screen number), or null. A server may drop a fresh
// connection right after accepting it when connections come and go quickly (Xvfb does): that is tried again
// a few times, 20 ms apart, within the first 250 ms.
xcb_connection_t* Connect(int* screenNumber);

} // namespace platform::x11
