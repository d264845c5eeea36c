/*
 * Builds a focus event and a button event by hand and sends them to one window over a connection
 * opened just for the call, reusing the button event for press and release.
 */
#include "DesktopSim/Integration/XClick.h"

#include <X11/Xlib.h>

namespace tarnhollow::testing {

bool sendFocusingClick(const std::string& display, unsigned long window, int x, int y) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    XEvent focus{};
    focus.xfocus.type = FocusIn;
    focus.xfocus.display = connection;
    focus.xfocus.window = window;
    focus.xfocus.mode = NotifyNormal;
    focus.xfocus.detail = NotifyNonlinear;
    XEvent button{};
    button.xbutton.display = connection;
    button.xbutton.window = window;
    button.xbutton.root = DefaultRootWindow(connection);
    button.xbutton.x = x;
    button.xbutton.y = y;
    button.xbutton.button = Button1;
    button.xbutton.same_screen = True;
    bool sent = XSendEvent(connection, window, False, FocusChangeMask, &focus) != 0;
    button.xbutton.type = ButtonPress;
    // The send stands before `&& sent`, so it runs even when an earlier one failed.
    sent = XSendEvent(connection, window, False, ButtonPressMask, &button) != 0 && sent;
    button.xbutton.type = ButtonRelease;
    // X reports the buttons held before an event, so only the release carries Button1Mask.
    button.xbutton.state = Button1Mask;
    sent = XSendEvent(connection, window, False, ButtonReleaseMask, &button) != 0 && sent;
    XSync(connection, False);
    XCloseDisplay(connection);
    return sent;
}

}  // namespace tarnhollow::testing
