/* startup-probe: starts a windowed program on the X display and measures,
 * from outside and the same way for any program:
 *   - the time from just before its exec to its first painted frame: the first
 *     drawing (an X Damage report) into a mapped top-level window of at least
 *     16 x 16 pixels that the program created (its _NET_WM_PID, when set, is
 *     the program's); mapping alone draws nothing there, since the server is
 *     asked for damage, not for exposure;
 *   - its resident memory right after that frame and again after the idle
 *     period (RssAnon and VmRSS from /proc/PID/status);
 *   - its CPU use (user + system, all threads, /proc/PID/stat) over an idle
 *     period that begins a settling time after the first frame, and how many
 *     drawings reached its windows meanwhile.
 * Then the program is asked to end with SIGTERM (SIGKILL after 5 s).
 *
 * usage: startup-probe [--idle SECONDS] [--settle MILLISECONDS]
 *                      [--timeout SECONDS] -- command [argument...]
 * Prints one line of key=value pairs on standard output; exit status 0 when
 * a first frame was seen, 1 otherwise, 2 on bad usage. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxWindows = 256, kMinSide = 16 };

typedef struct
{
    Window window;
    Damage damage;
    int width, height;
    int mapped;
} tTracked;

static tTracked g_windows[kMaxWindows];
static int g_windowCount = 0;

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* Windows may go away between an event and a request about them. */
static int ignoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static tTracked* tracked(Window window)
{
    for (int i = 0; i < g_windowCount; ++i)
        if (g_windows[i].window == window)
            return &g_windows[i];
    return NULL;
}

/* The process id a window names in _NET_WM_PID, or 0 when it names none. */
static long windowPid(Display* display, Window window)
{
    Atom const pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = (long)*(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

static FILE* openProc(pid_t pid, char const* name)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, name);
    return fopen(path, "r");
}

static long statusField(pid_t pid, char const* key)
{
    FILE* file = openProc(pid, "status");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    size_t const length = strlen(key);
    while (fgets(line, sizeof line, file))
        if (strncmp(line, key, length) == 0 && line[length] == ':') {
            value = strtol(line + length + 1, NULL, 10);
            break;
        }
    fclose(file);
    return value;
}

/* utime + stime of the whole process, in clock ticks. */
static long long cpuTicks(pid_t pid)
{
    FILE* file = openProc(pid, "stat");
    if (!file)
        return -1;
    char buffer[1024];
    size_t const size = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[size] = 0;
    /* The command name may hold spaces: fields are counted after its ')'. */
    char* p = strrchr(buffer, ')');
    if (!p)
        return -1;
    unsigned long long utime = 0, stime = 0;
    /* Fields 3 to 13 are skipped; 14 and 15 are utime and stime. */
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return (long long)(utime + stime);
}

/* Handles the pending X events; answers 1 when a drawing reached a mapped
 * window of the program (and counts it in *drawings). */
static int handleEvents(Display* display, int damageEvent, pid_t child, int* drawings)
{
    int drawn = 0;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            XCreateWindowEvent const* e = &event.xcreatewindow;
            if (e->parent == DefaultRootWindow(display) && !tracked(e->window) && g_windowCount < kMaxWindows) {
                tTracked* t = &g_windows[g_windowCount++];
                t->window = e->window;
                t->damage = XDamageCreate(display, e->window, XDamageReportNonEmpty);
                t->width = e->width;
                t->height = e->height;
                t->mapped = 0;
            }
        } else if (event.type == ConfigureNotify) {
            tTracked* t = tracked(event.xconfigure.window);
            if (t) {
                t->width = event.xconfigure.width;
                t->height = event.xconfigure.height;
            }
        } else if (event.type == MapNotify) {
            tTracked* t = tracked(event.xmap.window);
            if (t) {
                long const pid = windowPid(display, t->window);
                t->mapped = pid == 0 || pid == (long)child;
            }
        } else if (event.type == UnmapNotify) {
            tTracked* t = tracked(event.xunmap.window);
            if (t)
                t->mapped = 0;
        } else if (event.type == damageEvent + XDamageNotify) {
            XDamageNotifyEvent const* e = (XDamageNotifyEvent const*)&event;
            tTracked* t = tracked(e->drawable);
            if (t) {
                XDamageSubtract(display, t->damage, None, None);
                if (t->mapped && t->width >= kMinSide && t->height >= kMinSide) {
                    drawn = 1;
                    ++*drawings;
                }
            }
        }
    }
    return drawn;
}

/* Waits for X events until the deadline (or for ever when it is 0). */
static void waitForEvents(Display* display, double deadline)
{
    if (XPending(display))
        return;
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    int timeout = -1;
    if (deadline > 0) {
        double const left = deadline - now();
        timeout = left <= 0 ? 0 : (int)(left * 1000.0) + 1;
    }
    poll(&fd, 1, timeout);
}

static int childEnded(pid_t child, int* status)
{
    return waitpid(child, status, WNOHANG) == child;
}

/* Counts the program's drawings until the deadline; answers 1 when the
 * program ended meanwhile. */
static int watchUntil(Display* display, int damageEvent, pid_t child, double deadline, int* drawings, int* status)
{
    while (now() < deadline) {
        waitForEvents(display, deadline);
        handleEvents(display, damageEvent, child, drawings);
        if (childEnded(child, status))
            return 1;
    }
    return 0;
}

static void usage(void)
{
    fprintf(stderr, "usage: startup-probe [--idle SECONDS] [--settle MILLISECONDS] [--timeout SECONDS] -- "
                    "command [argument...]\n");
}

int main(int argc, char** argv)
{
    double idle = 20.0, settle = 1.0, timeout = 30.0;
    int first = 1;
    for (; first < argc; ++first) {
        if (strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        }
        if (first + 1 >= argc) {
            usage();
            return 2;
        }
        if (strcmp(argv[first], "--idle") == 0)
            idle = atof(argv[++first]);
        else if (strcmp(argv[first], "--settle") == 0)
            settle = atof(argv[++first]) / 1000.0;
        else if (strcmp(argv[first], "--timeout") == 0)
            timeout = atof(argv[++first]);
        else {
            usage();
            return 2;
        }
    }
    if (first >= argc) {
        usage();
        return 2;
    }

    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "startup-probe: cannot open the display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "startup-probe: the display has no Damage extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    double const start = now();
    pid_t child = 0;
    int const spawned = posix_spawnp(&child, argv[first], NULL, NULL, argv + first, environ);
    if (spawned != 0) {
        fprintf(stderr, "startup-probe: cannot start %s: %s\n", argv[first], strerror(spawned));
        return 1;
    }

    int status = 0, ended = 0, drawings = 0;
    double firstFrame = -1;
    double const startDeadline = start + timeout;
    while (firstFrame < 0 && now() < startDeadline) {
        waitForEvents(display, now() + 0.05 < startDeadline ? now() + 0.05 : startDeadline);
        if (handleEvents(display, damageEvent, child, &drawings))
            firstFrame = now();
        else if (childEnded(child, &status)) {
            ended = 1;
            break;
        }
    }
    if (firstFrame < 0) {
        fprintf(stderr, "startup-probe: %s %s\n", argv[first], ended ? "ended without a frame" : "drew no frame in time");
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        return 1;
    }
    long const rssAnon = statusField(child, "RssAnon");
    long const rss = statusField(child, "VmRSS");

    /* Drawings that follow the first frame while the program settles are
     * not counted as idle ones. */
    if (!ended)
        ended = watchUntil(display, damageEvent, child, firstFrame + settle, &drawings, &status);
    long long const cpuBefore = cpuTicks(child);
    double const idleStart = now();
    int idleDrawings = 0;
    if (!ended)
        ended = watchUntil(display, damageEvent, child, idleStart + idle, &idleDrawings, &status);
    long long const cpuAfter = cpuTicks(child);
    double const idleSeconds = now() - idleStart;
    long const rssAnonEnd = statusField(child, "RssAnon");

    double cpuPercent = -1;
    if (!ended && cpuBefore >= 0 && cpuAfter >= cpuBefore && idleSeconds > 0)
        cpuPercent = 100.0 * (double)(cpuAfter - cpuBefore) / (double)sysconf(_SC_CLK_TCK) / idleSeconds;

    /* The end: SIGTERM, and how long the program took to go. */
    double termTime = -1;
    if (!ended) {
        double const asked = now();
        kill(child, SIGTERM);
        while (now() < asked + 5.0 && !(ended = childEnded(child, &status)))
            usleep(2000);
        if (ended)
            termTime = now() - asked;
        else {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
    }

    printf("first_frame_ms=%.1f rss_anon_kb=%ld rss_kb=%ld rss_anon_end_kb=%ld idle_s=%.1f idle_cpu_percent=%.3f "
           "idle_drawings=%d term_ms=%.0f exit=%s%d\n",
           (firstFrame - start) * 1000.0, rssAnon, rss, rssAnonEnd, idleSeconds, cpuPercent, idleDrawings,
           termTime < 0 ? -1.0 : termTime * 1000.0, WIFSIGNALED(status) ? "signal" : "",
           WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    XCloseDisplay(display);
    return 0;
}
