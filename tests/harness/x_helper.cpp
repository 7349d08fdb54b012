// What the tests need from the X server that xdotool can't do:
//   x_helper close <window-id>   ask a window to close the way a window manager does
//                                (WM_DELETE_WINDOW), so the client ends by itself;
//   x_helper watch               report every top-level window created or mapped, until
//                                stdin reaches its end. Prints "ready" once it listens;
//   x_helper frames <window-id> <count>
//                                ping the window's client (_NET_WM_PING) count times, each
//                                after the answer to the last and 4 ms later; fails when an
//                                answer takes over 10 s or the window takes no pings;
//   x_helper focus               take the keyboard focus with a tiny window of our own out
//                                of sight, as a person clicking into another window does.
//                                Prints "focused" once the server has the focus there and
//                                keeps it until stdin reaches its end.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// A client answers a ping whenever it reads its events: a program that reads them a few times
// in a burst once a frame answers pings sent 4 ms apart in different frames.
int Frames(Display* dpy, Window win, long count) {
  const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
  Atom* list = nullptr;
  int n = 0;
  bool takesPings = false;
  if (XGetWMProtocols(dpy, win, &list, &n) != 0) {
    for (int i = 0; i < n; ++i) takesPings = takesPings || list[i] == ping;
    XFree(list);
  }
  if (!takesPings) {
    std::fprintf(stderr, "the window takes no pings\n");
    return 1;
  }
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);  // the answer goes to the root window
  for (long i = 1; i <= count; ++i) {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(ping);
    ev.xclient.data.l[1] = i;  // stands for the timestamp; tells the answers apart
    ev.xclient.data.l[2] = static_cast<long>(win);
    XSendEvent(dpy, win, False, NoEventMask, &ev);
    XFlush(dpy);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (bool answered = false; !answered;) {
      while (!answered && XPending(dpy) > 0) {
        XEvent got;
        XNextEvent(dpy, &got);
        answered = got.type == ClientMessage && got.xclient.message_type == protocols &&
                   got.xclient.data.l[0] == static_cast<long>(ping) && got.xclient.data.l[1] == i;
      }
      if (answered) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        std::fprintf(stderr, "no answer to ping %ld\n", i);
        return 1;
      }
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return 0;
}

int Focus(Display* dpy) {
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
    return 1;
  }
  std::printf("focused\n");
  std::fflush(stdout);
  char buf[64];
  while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
  }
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
    std::fprintf(stderr, "usage: %s close <window> | watch | frames <window> <count> | focus\n", argv[0]);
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
  else if (std::strcmp(argv[1], "focus") == 0)
    rc = Focus(dpy);
  else if (std::strcmp(argv[1], "frames") == 0 && argc == 4)
    rc = Frames(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), std::atol(argv[3]));
  XCloseDisplay(dpy);
  return rc;
}
