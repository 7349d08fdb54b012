// A second program that takes the keyboard focus, as a person clicking into another
// window does (bare Xvfb has no window manager to do it). Maps a tiny window of its own out
// of sight, gives it the input focus, prints "focused" once the server reports the focus
// there, and keeps its window until stdin reaches its end.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

int main() {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  // Off the screen's edge, so that screenshots never show it; still viewable, so that it
  // can hold the focus.
  const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(dpy, win, StructureNotifyMask);
  XMapWindow(dpy, win);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == MapNotify && ev.xmap.window == win) break;
  }
  XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
  XSync(dpy, False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  if (focus != win) {
    std::fprintf(stderr, "the focus did not come to our window\n");
    XCloseDisplay(dpy);
    return 1;
  }
  std::printf("focused\n");
  std::fflush(stdout);
  char buf[64];
  while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
  }
  XCloseDisplay(dpy);
  return 0;
}
