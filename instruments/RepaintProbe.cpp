// Watches one installation on an X display the way a person sees it, from
// outside the program, through the X server's damage reports on the progress
// window (every repaint that reaches the screen).
//
//   qvx_repaint_probe click OK_X OK_Y [DESTINATION]
//     Clicks "ok" in the folder selection window, waits for the progress
//     window and times its repaints until it goes away. Meanwhile it moves the
//     pointer onto "abort" and off it again, and times how long the caption
//     takes to change colour on screen. Given the destination folder, it also
//     watches entries appear there (inotify), to tell a window that shows
//     nothing new because nothing happened from one that lags behind.
//   qvx_repaint_probe stop PID
//     Prints "ready" once it watches, then stops the process PID (SIGSTOP)
//     the moment the progress window is mapped, and ends: the test that
//     started it can then act before the run has gone any further.
//   qvx_repaint_probe frames FILE
//     Prints "ready" once it watches, then writes the progress window's
//     picture (width, height as two 32-bit numbers, then 0xRRGGBB 32-bit
//     pixels) after every repaint to FILE until the window goes away.
//
// "click" prints one line of key=value figures (milliseconds from the click):
//   closed     the first window unmapped (the folder selection window, once
//              the press on "ok" has been shown)
//   shown      the progress window mapped
//   done       the last change of its title line ("Done!" drawn)
//   repaints   damage reports between shown and done
//   max_gap    the longest time between two of them
//   pointer_n, pointer_median, pointer_max   pointer move to repaint
//   pointer_missed   moves not answered before the next one
//   max_stale  the longest time a new entry went unshown: from its file
//              appearing in the destination to the next repaint of the entry
//              name line. The run names each entry to the window before the
//              library creates its file, so a name line repainted between the
//              library's last write to an earlier file and the new entry's
//              appearance already showed it (or a later one): that entry
//              counts as shown at once
//   max_quiet  the longest time in which the library wrote nothing to the
//              destination (the window has nothing new to show then: its
//              bar moves when the library hands over a block, up to 4 MB)
//   first_entry   the first entry appearing in the destination (the run names
//              each entry to the window before the library makes it), or -1
//              without DESTINATION
//   watch_overflows   times the kernel dropped events on the destination
//              (its queue ran over): max_stale and max_quiet are then too low
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

// Progress window geometry, relative to its top left corner.
constexpr XRectangle TitleRect{8, 6, 300, 16};
constexpr XRectangle EntryNameRect{69, 44, 250, 16};
constexpr XRectangle AbortRect{274, 84, 30, 15};
constexpr int AbortX = 289, AbortY = 91;
constexpr int RestX = 150, RestY = 92; // on the picture: a reset surface
constexpr unsigned long HoverPixel = 0xFFBEBE;
constexpr double PointerPeriodMs = 200;

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

bool Intersects(const XRectangle &a, int x, int y, int w, int h) {
    return a.x < x + w && x < a.x + a.width && a.y < y + h && y < a.y + a.height;
}

struct Probe {
    Display *display = nullptr;
    int damageEvent = 0;
    Window window = 0;
    int originX = 0, originY = 0;
    double clickAt = 0, closedAt = -1, shownAt = -1, titleChangedAt = -1;
    std::uint64_t titleHash = 0;
    std::vector<double> repaints;
    std::vector<double> entryNameRepaints;
    // Pointer measurement: which state the last move asked for, and since when.
    bool wantHover = false;
    double movedAt = -1;
    bool answered = true;
    int missed = 0;
    std::vector<double> pointerLatencies;
    std::ofstream *frames = nullptr; // "frames": every repaint's picture goes here
    pid_t stopPid = 0;               // "stop": the process to stop at the map

    void WriteFrame() {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return;
        XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                                  AllPlanes, ZPixmap);
        if (!image)
            return;
        const std::uint32_t size[2] = {static_cast<std::uint32_t>(attributes.width),
                                       static_cast<std::uint32_t>(attributes.height)};
        frames->write(reinterpret_cast<const char *>(size), sizeof size);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                const std::uint32_t pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                frames->write(reinterpret_cast<const char *>(&pixel), sizeof pixel);
            }
        XDestroyImage(image);
    }

    std::uint64_t HashOf(const XRectangle &r) {
        XImage *image = XGetImage(display, window, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                hash = (hash ^ XGetPixel(image, x, y)) * 1099511628211ull;
        XDestroyImage(image);
        return hash;
    }

    bool AbortShowsHover() {
        const XRectangle &r = AbortRect;
        XImage *image = XGetImage(display, window, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool hover = false;
        for (int y = 0; y < r.height && !hover; ++y)
            for (int x = 0; x < r.width && !hover; ++x)
                hover = (XGetPixel(image, x, y) & 0xFFFFFF) == HoverPixel;
        XDestroyImage(image);
        return hover;
    }

    void MovePointer() {
        // A move still unanswered counts as missed, with the time waited so
        // far as its (lower-bound) latency.
        if (!answered) {
            ++missed;
            pointerLatencies.push_back(NowMs() - movedAt);
        }
        wantHover = !wantHover;
        const int x = originX + (wantHover ? AbortX : RestX);
        const int y = originY + (wantHover ? AbortY : RestY);
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XFlush(display);
        movedAt = NowMs();
        answered = false;
    }

    void OnMapped(Window mapped) {
        char *name = nullptr;
        if (!XFetchName(display, mapped, &name) || !name)
            return;
        const bool progress = std::strcmp(name, "Installing") == 0;
        XFree(name);
        if (!progress || window)
            return;
        window = mapped;
        shownAt = NowMs();
        if (stopPid > 0) {
            kill(stopPid, SIGSTOP);
            return;
        }
        Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &originX, &originY,
                              &child);
        XDamageCreate(display, window, XDamageReportRawRectangles);
        // What the window painted before it was mapped, the first entry's
        // name among it, shows from now on, without a damage report.
        entryNameRepaints.push_back(shownAt);
        titleHash = HashOf(TitleRect);
        titleChangedAt = shownAt;
    }

    void OnDamage(const XDamageNotifyEvent &event) {
        const double at = NowMs();
        repaints.push_back(at);
        if (frames) {
            WriteFrame();
            return;
        }
        const XRectangle &a = event.area;
        if (Intersects(EntryNameRect, a.x, a.y, a.width, a.height))
            entryNameRepaints.push_back(at);
        if (Intersects(TitleRect, a.x, a.y, a.width, a.height)) {
            const std::uint64_t hash = HashOf(TitleRect);
            if (hash != titleHash) {
                titleHash = hash;
                titleChangedAt = at;
            }
        }
        if (!answered && Intersects(AbortRect, a.x, a.y, a.width, a.height) &&
            AbortShowsHover() == wantHover) {
            pointerLatencies.push_back(at - movedAt);
            answered = true;
        }
    }
};

// An entry appearing: when its event was read, and when the library last
// wrote to a file before it (or 0). Folders the library makes for the entry
// come just before its file and are not writes to an earlier entry.
struct Creation {
    double at;
    double previousWrite;
};

// Times at which entries appear below a folder and its new sub-folders, and
// at which the library writes to them.
struct WriteWatch {
    int fd = -1;
    std::map<int, std::string> folders; // watch descriptor -> path
    std::vector<Creation> creations;    // one per read of events naming a new entry
    std::vector<double> activity;       // one time per read of any events
    double lastFileWrite = 0;           // the last read of events on a file
    int overflows = 0;                  // times the kernel's event queue ran over

    void Add(const std::string &folder) {
        const int wd = inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MODIFY);
        if (wd >= 0)
            folders[wd] = folder;
    }
    // Watches a folder that has just appeared. The library makes a whole
    // chain of folders at once before an entry's file, so by the time a
    // watch is in place its sub-folders and files may already be there: the
    // sub-folders are watched too, and what they hold counts as new with the
    // event that named the first folder.
    void AddNew(const std::string &folder) {
        Add(folder);
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_directory(error))
                AddNew(entry.path().string());
    }
    void Start(const std::string &folder) {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        Add(folder);
    }
    void Read() {
        alignas(inotify_event) char buffer[65536];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            const double at = NowMs();
            bool created = false, wroteFile = false;
            for (char *p = buffer; p < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                created = created || (event->mask & IN_CREATE);
                wroteFile = wroteFile || !(event->mask & IN_ISDIR);
                overflows += (event->mask & IN_Q_OVERFLOW) != 0;
                if ((event->mask & IN_CREATE) && (event->mask & IN_ISDIR))
                    AddNew(folders[event->wd] + "/" + event->name);
                p += sizeof(inotify_event) + event->len;
            }
            if (created)
                creations.push_back({at, lastFileWrite});
            if (wroteFile)
                lastFileWrite = at;
            activity.push_back(at);
        }
    }
};

// The window may go away between a damage report and the image read.
int IgnoreXErrors(Display *, XErrorEvent *) {
    return 0;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The longest time from an entry appearing to the repaint of the entry name
// line that showed it, up to the repaint that drew the final title.
double MaxStale(const std::vector<double> &entryNameRepaints, double until,
                const std::vector<Creation> &created) {
    double stale = 0;
    for (const Creation &creation : created) {
        const auto next = std::upper_bound(entryNameRepaints.begin(), entryNameRepaints.end(),
                                           creation.previousWrite);
        if (next == entryNameRepaints.end() || *next > until)
            break;
        stale = std::max(stale, *next - creation.at);
    }
    return stale;
}

// The longest time between two writes of the library to the destination
// (or between the window's showing and the first, the last and the final
// title): while it writes nothing, the run has nothing new to show.
double MaxQuiet(const std::vector<double> &activity, double from, double until) {
    double quiet = 0, last = from;
    for (double at : activity) {
        if (at > until)
            break;
        quiet = std::max(quiet, at - last);
        last = std::max(last, at);
    }
    return std::max(quiet, until - last);
}

void PrintFigures(const Probe &probe, const WriteWatch &watch) {
    // Repaints up to the one that drew the final title; the last pointer move
    // may still be waiting when the window goes, which is not a miss.
    double maxGap = 0, last = probe.shownAt;
    int counted = 0;
    for (double at : probe.repaints) {
        if (at > probe.titleChangedAt)
            break;
        maxGap = std::max(maxGap, at - last);
        last = at;
        ++counted;
    }
    const double maxPointer =
        probe.pointerLatencies.empty()
            ? 0
            : *std::max_element(probe.pointerLatencies.begin(), probe.pointerLatencies.end());
    std::printf("closed=%.1f shown=%.1f done=%.1f repaints=%d max_gap=%.1f pointer_n=%zu "
                "pointer_median=%.1f pointer_max=%.1f pointer_missed=%d max_stale=%.1f "
                "max_quiet=%.1f first_entry=%.1f watch_overflows=%d\n",
                probe.closedAt - probe.clickAt, probe.shownAt - probe.clickAt,
                probe.titleChangedAt - probe.clickAt, counted, maxGap,
                probe.pointerLatencies.size(), Median(probe.pointerLatencies), maxPointer,
                probe.missed, MaxStale(probe.entryNameRepaints, probe.titleChangedAt, watch.creations),
                MaxQuiet(watch.activity, probe.shownAt, probe.titleChangedAt),
                watch.creations.empty() ? -1.0 : watch.creations.front().at - probe.clickAt,
                watch.overflows);
}

// Handles the server's events until the progress window goes away, moving
// the pointer on schedule while it is up ("click" mode).
void Watch(Probe &probe, bool movePointer, WriteWatch &watch) {
    Display *display = probe.display;
    double nextMove = -1;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                probe.OnMapped(event.xmap.window);
                if (probe.window && probe.stopPid > 0)
                    return;
                if (probe.window && nextMove < 0)
                    nextMove = probe.shownAt + PointerPeriodMs / 2;
            } else if (event.type == UnmapNotify && !probe.window && probe.closedAt < 0) {
                probe.closedAt = NowMs();
            } else if (event.type == UnmapNotify && probe.window &&
                       event.xunmap.window == probe.window) {
                return;
            } else if (event.type == probe.damageEvent + XDamageNotify) {
                probe.OnDamage(reinterpret_cast<XDamageNotifyEvent &>(event));
            }
        }
        if (movePointer && probe.window && NowMs() >= nextMove) {
            probe.MovePointer();
            nextMove += PointerPeriodMs;
        }
        if (watch.fd >= 0)
            watch.Read();
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {watch.fd, POLLIN, 0}};
        const int wait =
            movePointer && probe.window ? std::max(1, static_cast<int>(nextMove - NowMs())) : 50;
        poll(fds, watch.fd >= 0 ? 2 : 1, wait);
    }
}

} // namespace

int main(int argc, char **argv) {
    const bool click = (argc == 4 || argc == 5) && std::strcmp(argv[1], "click") == 0;
    const bool frames = argc == 3 && std::strcmp(argv[1], "frames") == 0;
    const bool stop = argc == 3 && std::strcmp(argv[1], "stop") == 0;
    if (!click && !frames && !stop) {
        std::fprintf(stderr, "usage: %s click OK_X OK_Y [DESTINATION] | stop PID | frames FILE\n",
                     argv[0]);
        return 2;
    }
    Probe probe;
    probe.display = XOpenDisplay(nullptr);
    int damageError = 0, major = 0, minor = 0, xtestEvent = 0, xtestError = 0;
    if (!probe.display || !XDamageQueryExtension(probe.display, &probe.damageEvent, &damageError) ||
        !XTestQueryExtension(probe.display, &xtestEvent, &xtestError, &major, &minor)) {
        std::fprintf(stderr, "probe: no display with DAMAGE and XTEST\n");
        return 1;
    }
    Display *display = probe.display;
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::ofstream out;
    WriteWatch watch;
    if (click && argc == 5)
        watch.Start(argv[4]);
    if (frames || stop) {
        if (frames) {
            out.open(argv[2], std::ios::binary);
            probe.frames = &out;
        } else {
            probe.stopPid = static_cast<pid_t>(std::atol(argv[2]));
        }
        std::printf("ready\n");
        std::fflush(stdout);
    } else {
        XTestFakeMotionEvent(display, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
        XSync(display, False);
        probe.clickAt = NowMs();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }
    Watch(probe, click, watch);
    if (click)
        PrintFigures(probe, watch);
    XCloseDisplay(display);
    return 0;
}
