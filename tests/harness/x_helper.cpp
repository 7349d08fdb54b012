// Two things the end-to-end tests need from the X server that xdotool can't do:
//   x_helper close <window-id>   ask a window to close the way a window manager does
//                                (WM_DELETE_WINDOW), so the client ends by itself;
//   x_helper watch               report every top-level window created or mapped, until
//                                stdin reaches its end. Prints "ready" once it listens.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Close(Display* dpy, Window win) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = win;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(dpy, win, False, NoEventMask, &ev)) return 1;
  XSync(dpy, False);
  return 0;
}

void Report(const XEvent& ev) {
  if (ev.type == CreateNotify)
    std::printf("create 0x%lx\n", ev.xcreatewindow.window);
  else if (ev.type == MapNotify)
    std::printf("map 0x%lx\n", ev.xmap.window);
  std::fflush(stdout);
}

int Watch(Display* dpy) {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  std::printf("ready\n");
  std::fflush(stdout);
  pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      Report(ev);
    }
    if (poll(fds, 2, 1000) < 0) return 1;
    if (fds[1].revents != 0) {
      char buf[64];
      if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
    }
  }
  // Whatever the server did before we were told to stop has reached us after a round trip.
  XSync(dpy, False);
  while (XPending(dpy) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    Report(ev);
  }
  std::printf("done\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s close <window> | watch\n", argv[0]);
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  int rc = 2;
  if (std::strcmp(argv[1], "close") == 0 && argc == 3)
    rc = Close(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  else if (std::strcmp(argv[1], "watch") == 0)
    rc = Watch(dpy);
  XCloseDisplay(dpy);
  return rc;
}
