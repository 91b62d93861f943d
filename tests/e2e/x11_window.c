/* Window-manager stand-in for the end-to-end test: Xvfb runs no window
   manager, so this sends what one would. "close <id>" sends the
   WM_DELETE_WINDOW protocol message (a title-bar close, not a destroy),
   "close all" to every top-level window (a message box among them);
   "focus <id>|root" moves the keyboard focus; "titles <id> <seconds>" prints
   how many times the window's title was set in that time (a title set to the
   same text still counts, which a comparison of texts would miss). */
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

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

static int CloseAll(Display* display) {
  Window root, parent, *children = NULL;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) Close(display, children[i]);
  if (children) XFree(children);
  return 1;
}

static int Focus(Display* display, Window window) {
  return XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime) != 0;
}

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static int CountTitles(Display* display, Window window, double seconds) {
  const Atom name = XInternAtom(display, "WM_NAME", False);
  XSelectInput(display, window, PropertyChangeMask);
  XSync(display, False);
  int count = 0;
  const double end = Now() + seconds;
  for (double left = seconds; left > 0; left = end - Now()) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == PropertyNotify && event.xproperty.atom == name) ++count;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    struct timeval wait = {(time_t)left, (suseconds_t)((left - (double)(time_t)left) * 1e6)};
    select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &wait);
  }
  printf("%d\n", count);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3 || (strcmp(argv[1], "titles") == 0 && argc != 4)) {
    fprintf(stderr, "usage: %s close <window id>|all, focus <window id>|root, or titles <window id> <seconds>\n",
            argv[0]);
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
  if (strcmp(argv[1], "close") == 0)
    ok = strcmp(argv[2], "all") == 0 ? CloseAll(display) : Close(display, window);
  if (strcmp(argv[1], "focus") == 0) ok = Focus(display, window);
  if (strcmp(argv[1], "titles") == 0) ok = CountTitles(display, window, atof(argv[3]));
  XSync(display, False);
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
