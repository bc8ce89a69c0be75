/* ordinel-damage-log: the times a window's picture changes, as the X server sees them.
 *   ordinel-damage-log TITLE LOG
 * Waits for a window titled TITLE on $DISPLAY and writes the monotonic time of each change to its
 * contents, in nanoseconds, one a line, to LOG until the window goes or the program is ended. It
 * counts what a user sees whatever draws the window (a Windows program under Wine included), where
 * a preloaded timer would have to match the program's own libraries. "found" goes to standard
 * output once the window is watched. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t stopping = 0;

static void Stop(int signal_number) {
  (void)signal_number;
  stopping = 1;
}

static int IgnoreErrors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

/* The first window below root, depth first, whose name is title; None if there is none. */
static Window Find(Display* display, Window root, const char* title) {
  char* name = NULL;
  if (XFetchName(display, root, &name) != 0 && name != NULL) {
    const int same = strcmp(name, title) == 0;
    XFree(name);
    if (same) {
      return root;
    }
  }
  Window parent = None;
  Window* children = NULL;
  unsigned int count = 0;
  Window found = None;
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == None; ++i) {
      found = Find(display, children[i], title);
    }
    if (children != NULL) {
      XFree(children);
    }
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: ordinel-damage-log TITLE LOG\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "ordinel-damage-log: cannot open the display\n");
    return 1;
  }
  int eventBase = 0;
  int errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    fprintf(stderr, "ordinel-damage-log: the server has no DAMAGE extension\n");
    return 1;
  }
  FILE* log = fopen(argv[2], "w");
  if (log == NULL) {
    fprintf(stderr, "ordinel-damage-log: cannot write %s\n", argv[2]);
    return 1;
  }
  signal(SIGTERM, Stop);
  signal(SIGINT, Stop);
  /* Windows come and go while the tree is searched. */
  XSetErrorHandler(IgnoreErrors);

  Window window = None;
  while (!stopping && (window = Find(display, DefaultRootWindow(display), argv[1])) == None) {
    usleep(20000);
  }
  if (window == None) {
    return 1;
  }
  XSelectInput(display, window, StructureNotifyMask);
  const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  XSync(display, False);
  printf("found\n");
  fflush(stdout);

  const int connection = ConnectionNumber(display);
  while (!stopping) {
    if (XPending(display) == 0) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(connection, &readable);
      struct timeval wait = {0, 100000};
      select(connection + 1, &readable, NULL, NULL, &wait);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
      break;
    }
    if (event.type == eventBase + XDamageNotify) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      fprintf(log, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      /* One report a change: the next comes once the window changes again. */
      XDamageSubtract(display, damage, None, None);
    }
  }
  fclose(log);
  return 0;
}
