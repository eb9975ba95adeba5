// What the stand-in asks a Wayland compositor itself: whether it pressed a key, or holds one down, on the
// program's windows.
// Wayland leaves key repeat to the program, and SDL 2.26 goes on repeating a key that was down when its
// window went, also after the key has been let go while no window had the keyboard, and then reports its
// own presses as new ones. The compositor's keyboard events, which SDL reads from the same connection, are
// the truth: a press that SDL reports while the compositor made none and holds no key down is SDL's.
#include <unistd.h>

#include <SDL_syswm.h>
#include <wayland-client.h>

#include <set>

#include "platform/sdl/sdl_platform.h"

static wl_event_queue* g_waylandQueue;
static wl_display* g_waylandDisplay;
static wl_seat* g_waylandSeat;
static wl_keyboard* g_waylandKeyboard;
static std::set<uint32_t> g_waylandKeysDown;
// Presses the compositor made that SDL has not reported yet: a short tap is let go before SDL reports it.
static int g_waylandPressesUnclaimed;

static void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }

static void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
    g_waylandKeysDown.clear();
    const uint32_t* key = static_cast<const uint32_t*>(keys->data);
    for (size_t i = 0; i < keys->size / sizeof(uint32_t); i++) g_waylandKeysDown.insert(key[i]);
}

static void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { g_waylandKeysDown.clear(); }

static void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        g_waylandKeysDown.insert(key);
        g_waylandPressesUnclaimed++;
    } else
        g_waylandKeysDown.erase(key);
}

static void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
static void KeyboardRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

static const wl_keyboard_listener g_keyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                        KeyboardKey,    KeyboardModifiers, KeyboardRepeatInfo};

// A seat's keyboard comes and goes with its devices (a virtual keyboard lives as long as its program).
static void SeatCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && !g_waylandKeyboard) {
        g_waylandKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(g_waylandKeyboard, &g_keyboardListener, nullptr);
    } else if (!keyboard && g_waylandKeyboard) {
        wl_keyboard_destroy(g_waylandKeyboard);
        g_waylandKeyboard = nullptr;
        g_waylandKeysDown.clear();
    }
}

static void SeatName(void*, wl_seat*, const char*) {}

static const wl_seat_listener g_seatListener = {SeatCapabilities, SeatName};

static void RegistryGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    // The first seat is the one SDL takes too.
    if (g_waylandSeat || SDL_strcmp(interface, wl_seat_interface.name) != 0) return;
    g_waylandSeat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(g_waylandSeat, &g_seatListener, nullptr);
}

static void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener g_registryListener = {RegistryGlobal, RegistryGlobalRemove};

void SdlWatchWaylandKeys(SDL_Window* window) {
    if (g_waylandQueue || !window) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
    // Our objects on a queue of their own, so that SDL's dispatching never calls us and ours never calls SDL.
    g_waylandDisplay = info.info.wl.display;
    g_waylandQueue = wl_display_create_queue(g_waylandDisplay);
    wl_registry* registry = wl_display_get_registry(g_waylandDisplay);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), g_waylandQueue);
    wl_registry_add_listener(registry, &g_registryListener, nullptr);
    // The seat, then its capabilities, then the keyboard's entry if it is on our window already.
    for (int i = 0; i < 3; i++) wl_display_roundtrip_queue(g_waylandDisplay, g_waylandQueue);
}

int SdlWaylandKeyIsReal(int press) {
    if (!g_waylandQueue) return -1;
    // Asked now, so that everything the compositor said up to this key is known: a keyboard that came with
    // the key (a virtual one, made to type it) is taken, and then its entry tells which keys are down.
    for (int i = 0; i < 2; i++)
        if (wl_display_roundtrip_queue(g_waylandDisplay, g_waylandQueue) < 0) break;
    if (press && g_waylandPressesUnclaimed > 0) {
        g_waylandPressesUnclaimed--;
        return 1;
    }
    return !g_waylandKeysDown.empty();
}
