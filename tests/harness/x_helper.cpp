// What the tests need from the X server that xdotool can't do:
//   x_helper close <window-id>   ask a window to close the way a window manager does
//                                (WM_DELETE_WINDOW), so the client ends by itself;
//   x_helper watch               report every top-level window created or mapped, until
//                                stdin reaches its end. Prints "ready" once it listens;
//   x_helper frames <window-id> <count>
//                                wait until the window's client, running its loop, has
//                                answered a ping and then presented count whole pictures
//                                into the window (DAMAGE extension). Ends with 0 then, with
//                                3 when the window goes away first, with 1 when no answer or
//                                no picture came for 10 s;
//   x_helper title <window-id>   print the window's _NET_WM_NAME bytes as stored (UTF-8),
//                                whatever the locale, and a newline;
//   x_helper focus               take the keyboard focus with a tiny window of our own out
//                                of sight, as a person clicking into another window does.
//                                Prints "focused" once the server has the focus there and
//                                keeps it until stdin reaches its end.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // requests of an extension without its client library
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/extensions/damageproto.h>
#undef min
#undef max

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

// The DAMAGE extension, spoken directly (its client library is not on every machine).
struct Presented {  // lives in an XEvent; the first four fields as in every XEvent
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window drawable;
  int width, height;              // the area drawn
  int windowWidth, windowHeight;  // the window's size
};
static_assert(sizeof(Presented) <= sizeof(XEvent), "fits in an XEvent");

Bool WireToPresented(Display* dpy, XEvent* out, xEvent* wire) {
  const auto* ev = reinterpret_cast<const xDamageNotifyEvent*>(wire);
  auto* p = reinterpret_cast<Presented*>(out);
  p->type = ev->type & 0x7f;
  p->serial = _XSetLastRequestRead(dpy, reinterpret_cast<xGenericReply*>(wire));
  p->send_event = (ev->type & 0x80) != 0;
  p->display = dpy;
  p->drawable = ev->drawable;
  p->width = ev->area.width;
  p->height = ev->area.height;
  p->windowWidth = ev->geometry.width;
  p->windowHeight = ev->geometry.height;
  return True;
}

bool windowGone = false;

int NoteError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) windowGone = true;
  return 0;
}

// Asks the window's client to answer a ping (_NET_WM_PING); the answer goes to the root
// window. False when the window doesn't take pings.
bool SendPing(Display* dpy, Window win, long id) {
  const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
  Atom* list = nullptr;
  int n = 0;
  bool takesPings = false;
  if (XGetWMProtocols(dpy, win, &list, &n) != 0) {
    for (int i = 0; i < n; ++i) takesPings = takesPings || list[i] == ping;
    XFree(list);
  }
  if (!takesPings) return false;
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = win;
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(ping);
  ev.xclient.data.l[1] = id;  // stands for the timestamp
  ev.xclient.data.l[2] = static_cast<long>(win);
  XSendEvent(dpy, win, False, NoEventMask, &ev);
  XFlush(dpy);
  return true;
}

bool IsPingAnswer(Display* dpy, const XEvent& got, long id) {
  return got.type == ClientMessage &&
         got.xclient.message_type == XInternAtom(dpy, "WM_PROTOCOLS", True) &&
         got.xclient.data.l[0] == static_cast<long>(XInternAtom(dpy, "_NET_WM_PING", True)) &&
         got.xclient.data.l[1] == id;
}

// Each frame ends with the whole picture put into the window: counting those counts frames,
// and between two of them the program has read its input once. Anything smaller (the
// pointer's sprite, an expose) is not a frame. Nor is every whole picture: the program puts
// one or two into the window before its loop begins. So the count starts once the program has
// answered a ping, which it does only in its loop, when it reads its events: whatever reached
// it before this call is in what its next reading of the input sees.
int Frames(Display* dpy, Window win, long count) {
  int opcode = 0, eventBase = 0, errorBase = 0;
  if (!XQueryExtension(dpy, "DAMAGE", &opcode, &eventBase, &errorBase)) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(NoteError);
  XESetWireToEvent(dpy, eventBase + XDamageNotify, WireToPresented);
  LockDisplay(dpy);
  xDamageQueryVersionReq* version;
  GetReq(DamageQueryVersion, version);
  version->reqType = static_cast<CARD8>(opcode);
  version->damageReqType = X_DamageQueryVersion;
  version->majorVersion = 1;
  version->minorVersion = 1;
  xDamageQueryVersionReply reply;
  const Status replied = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue);
  xDamageCreateReq* create;
  GetReq(DamageCreate, create);
  create->reqType = static_cast<CARD8>(opcode);
  create->damageReqType = X_DamageCreate;
  create->damage = XAllocID(dpy);
  create->drawable = win;
  create->level = XDamageReportRawRectangles;
  UnlockDisplay(dpy);
  SyncHandle();
  if (!replied) {
    std::fprintf(stderr, "the DAMAGE extension did not answer\n");
    return 1;
  }
  XSelectInput(dpy, win, StructureNotifyMask);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);  // where pings are answered
  XSync(dpy, False);
  if (windowGone) return 3;
  constexpr long kPingId = 1;
  if (!SendPing(dpy, win, kPingId)) {
    std::fprintf(stderr, "the window takes no pings\n");
    return 1;
  }
  bool answered = false;
  for (long seen = 0; seen < count;) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (bool presented = false; !presented;) {
      if (windowGone) return 3;
      while (!presented && XPending(dpy) > 0) {
        XEvent got;
        XNextEvent(dpy, &got);
        if (got.type == DestroyNotify && got.xdestroywindow.window == win) return 3;
        if (got.type == UnmapNotify && got.xunmap.window == win) return 3;
        if (IsPingAnswer(dpy, got, kPingId)) answered = true;
        const auto* p = reinterpret_cast<const Presented*>(&got);
        presented = answered && got.type == eventBase + XDamageNotify &&
                    p->width == p->windowWidth && p->height == p->windowHeight;
      }
      if (presented || windowGone) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        std::fprintf(stderr, answered ? "no picture came for 10 s after %ld\n"
                                      : "no answer to the ping for 10 s\n", seen);
        return 1;
      }
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
    ++seen;
  }
  return 0;
}

int Title(Display* dpy, Window win) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(dpy, win, XInternAtom(dpy, "_NET_WM_NAME", False), 0,
                                        1 << 16, False, XInternAtom(dpy, "UTF8_STRING", False),
                                        &type, &format, &items, &after, &data);
  const bool ok = status == Success && data != nullptr && format == 8 &&
                  type == XInternAtom(dpy, "UTF8_STRING", False);
  if (ok) {
    std::fwrite(data, 1, items, stdout);
    std::fputc('\n', stdout);
  } else {
    std::fprintf(stderr, "the window has no UTF-8 _NET_WM_NAME\n");
  }
  if (data != nullptr) XFree(data);
  return ok ? 0 : 1;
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
    std::fprintf(stderr,
                 "usage: %s close <window> | watch | frames <window> <count> | title <window> | focus\n",
                 argv[0]);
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
  else if (std::strcmp(argv[1], "title") == 0 && argc == 3)
    rc = Title(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  XCloseDisplay(dpy);
  return rc;
}
