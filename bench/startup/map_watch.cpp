// Times a program's start as the X server sees it: from just before the process is spawned
// to the moment the server reports a new top-level window of it mapped (MapNotify on the
// root window, which SubstructureNotify delivers for every child of the root). The program
// is then killed; nothing it does after its window appears is waited for.
//
// usage: map-watch [-t SECONDS] PROGRAM [ARGUMENT...]
//   prints one line on standard output: the milliseconds from the spawn to the map, and the
//   window's id; exit status 1 when the program ended or the time ran out (default 30 s)
//   before a window was mapped, 2 on a usage or connection error.
//
// The program runs in the current directory with the environment of this one (DISPLAY
// included). Override-redirect windows (menus, tooltips) do not count: a desktop's window
// manager never sees them, and a main window is never one.
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static int64_t nowNs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int main(int argc, char** argv) {
    double timeout = 30;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-t") == 0) {
        timeout = atof(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: map-watch [-t SECONDS] PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int screenNumber = 0;
    // A busy server now and then refuses a connection; a few tries before giving up.
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    for (int tries = 1; xcb_connection_has_error(connection) && tries < 20; ++tries) {
        xcb_disconnect(connection);
        usleep(50000);
        connection = xcb_connect(nullptr, &screenNumber);
    }
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "map-watch: cannot connect to the X server\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the selection is in force on the server before the program starts.
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        fprintf(stderr, "map-watch: cannot watch the root window (error %d)\n", error->error_code);
        return 2;
    }

    // The program's standard output goes nowhere: this one's is the figure alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child;
    const int64_t start = nowNs();
    const int spawned = posix_spawnp(&child, argv[first], &actions, nullptr, argv + first, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The moment is taken when this process reads the event. Once mapped, a program may well
    // keep both processors busy (its workers start after the first paint); at a higher
    // priority than the program (which keeps the ordinary one) this process is woken at once.
    // Where that is not allowed the figure may come a little late.
    (void)setpriority(PRIO_PROCESS, 0, -10);
    if (spawned != 0) {
        fprintf(stderr, "map-watch: cannot start %s: %s\n", argv[first], strerror(spawned));
        return 2;
    }

    const int64_t deadline = start + int64_t(timeout * 1e9);
    pollfd watched = {xcb_get_file_descriptor(connection), POLLIN, 0};
    int64_t mapped = -1;
    xcb_window_t window = 0;
    while (mapped < 0) {
        while (mapped < 0) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (event == nullptr)
                break;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const int64_t at = nowNs();
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (map->event == root && !map->override_redirect) {
                    mapped = at;
                    window = map->window;
                }
            }
            free(event);
        }
        if (mapped >= 0)
            break;
        if (xcb_connection_has_error(connection)) {
            fprintf(stderr, "map-watch: the connection to the X server broke\n");
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 2;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "map-watch: %s ended before it showed a window\n", argv[first]);
            return 1;
        }
        const int64_t left = deadline - nowNs();
        if (left <= 0) {
            fprintf(stderr, "map-watch: no window of %s within %g s\n", argv[first], timeout);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
        // Woken by the server; the child's end is looked at every 50 ms at the latest.
        const int wait = left / 1000000 < 50 ? int(left / 1000000) + 1 : 50;
        if (poll(&watched, 1, wait) < 0 && errno != EINTR)
            return 2;
    }
    // Killed, not asked to close: a closing program writes its settings, which would change
    // the profile for the next run.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    printf("%.3f 0x%x\n", double(mapped - start) / 1e6, window);
    xcb_disconnect(connection);
    return 0;
}
