/* A Wayland client for the end-to-end tests: opens toplevels and logs, one line each on
 * standard output, what the compositor sends them.
 *   tavrix-wayland-probe window TITLE APP_ID   one window that logs its input
 *   tavrix-wayland-probe crowd N               N quiet windows, "Crowd 1" to "Crowd N"
 * Lines: "ready"; "enter X Y", "motion X Y" (surface coordinates), "button CODE 1|0",
 * "axis AXIS VALUE" (scrolled distance), "discrete AXIS STEPS" (wheel clicks), "key
 * KEYSYM-NAME 1|0 HEX-UTF8" (what the received keymap and modifiers make of the key),
 * "close". It ends on its toplevel's close or when standard
 * input closes. */
#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "xdg-shell-client-protocol.h"

// Size of the windows array; main clamps a crowd's count to it before open_window fills the array.
#define MAX_WINDOWS 256

// The Wayland objects of one toplevel. configured turns 1 once the first configure has been
// acknowledged and a buffer committed; main prints ready only when every window has it.
struct window {
    struct wl_surface* surface;
    struct xdg_surface* xdg;
    struct xdg_toplevel* toplevel;
    struct wl_buffer* buffer;
    int configured;
};

// Globals bound in global(). main exits with status 1 if the compositor, shm or the shell base is
// missing after the first roundtrip.
static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wm_base;
static struct wl_seat* seat;
// The XKB context lives for the whole run. keymap and state are replaced together on each keymap
// event and stay null until one compiles; until then k_key prints nothing.
static struct xkb_context* xkb;
static struct xkb_keymap* keymap;
static struct xkb_state* state;
static struct window windows[MAX_WINDOWS];
static int window_count;
// Set by top_close; main's loop tests it after each dispatch.
static int closed;
// Shared by all windows. The last toplevel configure with both sizes positive sets the buffer size
// that every later xdg_configure uses.
static int width = 640, height = 480;

// Builds a w × h XRGB buffer with every byte 0xff, that is white. The pixels live in a memfd that
// is mapped, filled and unmapped. The pool and fd are let go at once, because the buffer keeps the
// memory. For 640 × 480 the stride is 2560 and the size 1228800 bytes. A failure to create or map
// the memory ends the process with status 2.
static struct wl_buffer* white_buffer(int w, int h) {
    const int stride = w * 4;
    const size_t size = (size_t)stride * (size_t)h;
    const int fd = memfd_create("probe", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0) exit(2);
    void* data = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) exit(2);
    memset(data, 0xff, size);
    munmap(data, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// Answering the shell's ping keeps the compositor from treating the probe as unresponsive.
static void wm_ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_listener = {wm_ping};

// Acknowledges the configure, then replaces the window's buffer with a fresh white one at the
// current width and height. It damages the whole surface and commits, which maps the window on the
// first call.
static void xdg_configure(void* data, struct xdg_surface* xdg, uint32_t serial) {
    struct window* window = data;
    xdg_surface_ack_configure(xdg, serial);
    if (window->buffer) wl_buffer_destroy(window->buffer);
    window->buffer = white_buffer(width, height);
    wl_surface_attach(window->surface, window->buffer, 0, 0);
    wl_surface_damage(window->surface, 0, 0, width, height);
    wl_surface_commit(window->surface);
    window->configured = 1;
}
static const struct xdg_surface_listener xdg_listener = {xdg_configure};

static void top_configure(void* data, struct xdg_toplevel* top, int32_t w, int32_t h,
                          struct wl_array* states) {
    (void)data, (void)top, (void)states;
    // A zero size leaves the choice to the client, so the previous size is kept. A new size
    // reaches the buffer only at the following xdg_configure.
    if (w > 0 && h > 0) width = w, height = h;
}
static void top_close(void* data, struct xdg_toplevel* top) {
    (void)data, (void)top;
    // Logged before the flag is set; main leaves its loop at the next check.
    printf("close\n");
    closed = 1;
}
static void top_bounds(void* data, struct xdg_toplevel* top, int32_t w, int32_t h) {
    (void)data, (void)top, (void)w, (void)h;
}
static void top_capabilities(void* data, struct xdg_toplevel* top, struct wl_array* caps) {
    (void)data, (void)top, (void)caps;
}
static const struct xdg_toplevel_listener top_listener = {top_configure, top_close, top_bounds,
                                                          top_capabilities};

static void p_enter(void* d, struct wl_pointer* p, uint32_t s, struct wl_surface* f,
                    wl_fixed_t x, wl_fixed_t y) {
    (void)d, (void)p, (void)s, (void)f;
    // Coordinates arrive as 24.8 fixed point, and wl_fixed_to_int truncates, so 10.75 logs as 10.
    printf("enter %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
static void p_leave(void* d, struct wl_pointer* p, uint32_t s, struct wl_surface* f) {
    (void)d, (void)p, (void)s, (void)f;
}
static void p_motion(void* d, struct wl_pointer* p, uint32_t t, wl_fixed_t x, wl_fixed_t y) {
    (void)d, (void)p, (void)t;
    printf("motion %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
static void p_button(void* d, struct wl_pointer* p, uint32_t s, uint32_t t, uint32_t b,
                     uint32_t st) {
    (void)d, (void)p, (void)s, (void)t;
    // b is the button code as the compositor sends it; st is 1 for pressed and 0 for released.
    printf("button %u %u\n", b, st);
}
static void p_axis(void* d, struct wl_pointer* p, uint32_t t, uint32_t a, wl_fixed_t v) {
    (void)d, (void)p, (void)t;
    // The scrolled distance, printed with two decimals.
    printf("axis %u %.2f\n", a, wl_fixed_to_double(v));
}
static void p_frame(void* d, struct wl_pointer* p) { (void)d, (void)p; }
static void p_source(void* d, struct wl_pointer* p, uint32_t s) { (void)d, (void)p, (void)s; }
static void p_stop(void* d, struct wl_pointer* p, uint32_t t, uint32_t a) {
    (void)d, (void)p, (void)t, (void)a;
}
static void p_discrete(void* d, struct wl_pointer* p, uint32_t a, int32_t n) {
    (void)d, (void)p;
    printf("discrete %u %d\n", a, n);
}
// High-resolution wheel values are ignored. The seat is bound at version 5 at most, below the
// version that sends them.
static void p_value120(void* d, struct wl_pointer* p, uint32_t a, int32_t v) {
    (void)d, (void)p, (void)a, (void)v;
}
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
static void p_direction(void* d, struct wl_pointer* p, uint32_t a, uint32_t direction) {
    (void)d, (void)p, (void)a, (void)direction;
}
#endif
// Every event the headers know gets a handler: libwayland aborts on an event whose slot is
// empty, and a newer compositor may send one at the version we bind.
static const struct wl_pointer_listener pointer_listener = {
    .enter = p_enter,
    .leave = p_leave,
    .motion = p_motion,
    .button = p_button,
    .axis = p_axis,
    .frame = p_frame,
    .axis_source = p_source,
    .axis_stop = p_stop,
    .axis_discrete = p_discrete,
    .axis_value120 = p_value120,
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
    .axis_relative_direction = p_direction,
#endif
};

// Maps the keymap, closes the fd at once, and compiles the text only if it is in the XKB v1
// format. strnlen keeps the read within the mapped size. Keymap and state are swapped only after
// the new keymap compiles, so a bad keymap leaves the old pair in use.
static void k_keymap(void* d, struct wl_keyboard* k, uint32_t format, int32_t fd, uint32_t size) {
    (void)d, (void)k;
    char* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || text == MAP_FAILED) return;
    struct xkb_keymap* next = xkb_keymap_new_from_buffer(xkb, text, strnlen(text, size),
                                                         XKB_KEYMAP_FORMAT_TEXT_V1, 0);
    munmap(text, size);
    if (!next) return;
    if (state) xkb_state_unref(state);
    if (keymap) xkb_keymap_unref(keymap);
    keymap = next;
    state = xkb_state_new(keymap);
}
static void k_enter(void* d, struct wl_keyboard* k, uint32_t s, struct wl_surface* f,
                    struct wl_array* keys) {
    (void)d, (void)k, (void)s, (void)f, (void)keys;
    // Printed when keyboard focus reaches a probe surface.
    printf("focus\n");
}
static void k_leave(void* d, struct wl_keyboard* k, uint32_t s, struct wl_surface* f) {
    (void)d, (void)k, (void)s, (void)f;
}
static void k_key(void* d, struct wl_keyboard* k, uint32_t s, uint32_t t, uint32_t key,
                  uint32_t st) {
    (void)d, (void)k, (void)s, (void)t;
    if (!state) return;
    // Wayland sends evdev codes, and XKB numbers the same keys 8 higher.
    const xkb_keycode_t code = key + 8;
    char name[64] = "none";
    // The keysym name reflects the modifiers last applied to state.
    xkb_keysym_get_name(xkb_state_key_get_one_sym(state, code), name, sizeof name);
    char text[64] = "";
    xkb_state_key_get_utf8(state, code, text, sizeof text);
    printf("key %s %u ", name, st);
    // The key's text is printed as hex of its UTF-8 bytes, or - when it gives none. A plain a key
    // pressed logs as "key a 1 61".
    for (const char* c = text; *c; ++c) printf("%02x", (unsigned char)*c);
    printf("%s\n", text[0] ? "" : "-");
}
static void k_modifiers(void* d, struct wl_keyboard* k, uint32_t s, uint32_t dep, uint32_t lat,
                        uint32_t lock, uint32_t group) {
    (void)d, (void)k, (void)s;
    // Depressed, latched and locked modifiers come from the compositor. The group is passed as the
    // locked layout, with the other two layout fields set to 0.
    if (state) xkb_state_update_mask(state, dep, lat, lock, 0, 0, group);
}
static void k_repeat(void* d, struct wl_keyboard* k, int32_t r, int32_t delay) {
    (void)d, (void)k, (void)r, (void)delay;
}
static const struct wl_keyboard_listener keyboard_listener = {k_keymap, k_enter,     k_leave,
                                                              k_key,    k_modifiers, k_repeat};

static struct wl_pointer* pointer;
static struct wl_keyboard* keyboard;
static int log_input;

static void seat_caps(void* d, struct wl_seat* s, uint32_t caps) {
    (void)d;
    // Crowd mode asks for no input devices. Pointer and keyboard are each taken once, so a
    // repeated capabilities event does not create a second one.
    if (!log_input) return;
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
        pointer = wl_seat_get_pointer(s);
        wl_pointer_add_listener(pointer, &pointer_listener, NULL);
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, NULL);
    }
}
static void seat_name(void* d, struct wl_seat* s, const char* n) { (void)d, (void)s, (void)n; }
static const struct wl_seat_listener seat_listener = {seat_caps, seat_name};

static void global(void* d, struct wl_registry* r, uint32_t name, const char* iface, uint32_t v) {
    (void)d;
    // Binds the compositor at version 4, and shm and the shell at version 1; only the first seat
    // is kept.
    if (!strcmp(iface, wl_compositor_interface.name))
        compositor = wl_registry_bind(r, name, &wl_compositor_interface, 4);
    else if (!strcmp(iface, wl_shm_interface.name))
        shm = wl_registry_bind(r, name, &wl_shm_interface, 1);
    else if (!strcmp(iface, xdg_wm_base_interface.name))
        wm_base = wl_registry_bind(r, name, &xdg_wm_base_interface, 1);
    else if (!strcmp(iface, wl_seat_interface.name) && !seat) {
        // The seat version is the lesser of the compositor's version and 5.
        seat = wl_registry_bind(r, name, &wl_seat_interface, v < 5 ? v : 5);
        wl_seat_add_listener(seat, &seat_listener, NULL);
    }
}
static void global_remove(void* d, struct wl_registry* r, uint32_t name) {
    (void)d, (void)r, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

// Creates the surface, its xdg role and toplevel, and sets the title and app id. It then commits
// with no buffer, and that first commit is what asks the compositor for the initial configure.
static void open_window(const char* title, const char* app_id) {
    struct window* window = &windows[window_count++];
    window->surface = wl_compositor_create_surface(compositor);
    window->xdg = xdg_wm_base_get_xdg_surface(wm_base, window->surface);
    xdg_surface_add_listener(window->xdg, &xdg_listener, window);
    window->toplevel = xdg_surface_get_toplevel(window->xdg);
    xdg_toplevel_add_listener(window->toplevel, &top_listener, window);
    xdg_toplevel_set_title(window->toplevel, title);
    xdg_toplevel_set_app_id(window->toplevel, app_id);
    wl_surface_commit(window->surface);
}

int main(int argc, char** argv) {
    // Line-buffered output lets the test read each line as soon as it is printed, even through a
    // pipe.
    setvbuf(stdout, NULL, _IOLBF, 0);
    // Only "window TITLE APP_ID" or "crowd N" is accepted; anything else prints the usage and
    // exits with 2.
    const int crowd = argc == 3 && !strcmp(argv[1], "crowd");
    if (!(argc == 4 && !strcmp(argv[1], "window")) && !crowd) {
        fprintf(stderr, "usage: %s window TITLE APP_ID | crowd N\n", argv[0]);
        return 2;
    }
    log_input = !crowd;
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) return 1;
    xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // One roundtrip delivers the globals, so the bindings in global() are done before they are
    // checked.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base) return 1;
    xdg_wm_base_add_listener(wm_base, &wm_listener, NULL);
    if (crowd) {
        // atoi gives 0 for text that isn't a number, which opens no window. With no window to wait
        // for, ready is printed on the first pass.
        const int count = atoi(argv[2]);
        for (int i = 1; i <= count && i <= MAX_WINDOWS; ++i) {
            char title[32];
            snprintf(title, sizeof title, "Crowd %d", i);
            open_window(title, "tavrix.crowd");
        }
    } else {
        open_window(argv[2], argv[3]);
    }
    int ready = 0;
    // fds[1] watches standard input, fd 0.
    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {0, POLLIN, 0}};
    while (!closed) {
        if (!ready) {
            int all = 1;
            // all stays 1 only if every window has had its configure.
            for (int i = 0; i < window_count; ++i) all &= windows[i].configured;
            if (all) {
                ready = 1;
                printf("ready\n");
            }
        }
        // Flushes queued requests before poll may block; otherwise the compositor would never see
        // them.
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0) break;
        // Any event on standard input ends the run, incoming data as well as hangup.
        if (fds[1].revents) break; /* standard input closed: the test is done with it */
        if (fds[0].revents & POLLIN) {
            // Reads and runs the queued events, handlers included. A read error ends the loop, as
            // does any other event on the display fd, such as a hangup.
            if (wl_display_dispatch(display) < 0) break;
        } else if (fds[0].revents) {
            break;
        }
    }
    wl_display_disconnect(display);
    return 0;
}
