/* Window-manager stand-in for the end-to-end test: Xvfb runs no window
   manager, so this sends what one would. "close <id>" sends the
   WM_DELETE_WINDOW protocol message (a title-bar close, not a destroy);
   "focus <id>|root" moves the keyboard focus. */
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Close(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}

static int Focus(Display* display, Window window) {
  return XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime) != 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s close|focus <window id>|root\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  const Window window = strcmp(argv[2], "root") == 0 ? DefaultRootWindow(display)
                                                      : (Window)strtoul(argv[2], NULL, 0);
  int ok = 0;
  if (strcmp(argv[1], "close") == 0) ok = Close(display, window);
  if (strcmp(argv[1], "focus") == 0) ok = Focus(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
