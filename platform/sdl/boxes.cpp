// The stand-in's message boxes, drawn by SDL with the text, caption, buttons and icon asked for.
#include <stdio.h>
#include <unistd.h>

#include "platform/sdl/sdl_platform.h"

bool BackendHasTerminal() { return isatty(STDIN_FILENO) != 0; }

int BackendShowBox(PlatformWindow* owner, const char* text, const char* caption, UINT icon,
                   const PlatformBoxButton* buttons, int count) {
    SDL_MessageBoxButtonData sdlButtons[2];
    if (count > 2) count = 2;
    // Return presses the first button and Escape the last, which is the answer of a box closed by its frame.
    for (int i = 0; i < count; i++) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == count - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        sdlButtons[i] = {flags, i, buttons[i].text};
    }
    // SDL has three icons; the question mark shows as information.
    Uint32 flags;
    switch (icon) {
    case MB_ICONHAND: flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: flags = SDL_MESSAGEBOX_WARNING; break;
    default: flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    SDL_MessageBoxData box = {};
    box.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = SdlWindowOf(owner);
    box.title = caption;
    box.message = text;
    box.numbuttons = count;
    box.buttons = sdlButtons;
    int answer = -1;
    // Nobody gives a new box the keyboard focus with no window manager, and our window holds it outright.
    if (SDL_Window* focus = SdlWindowOf(g_platformFocus)) SdlFocusFollowsPointer(focus);
    int shown = SDL_ShowMessageBox(&box, &answer);
    if (SDL_Window* focus = SdlWindowOf(g_platformFocus)) g_platformFocus->native->focusPending = !SdlTakeFocus(focus);
    if (shown != 0) {
        fprintf(stderr, "MessageBoxA: SDL could not show the box (%s); it reads:\n", SDL_GetError());
        return kBoxUnshown;
    }
    return answer < 0 ? kBoxClosed : answer;
}
