// The stand-in's message boxes, drawn by SDL with the text, caption, buttons and icon asked for.
#include <stdio.h>

#include "platform/sdl/sdl_platform.h"

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    SDL_MessageBoxButtonData buttons[2];
    int count;
    int closed;  // the answer when the box goes without a button
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            // Windows' Yes/No box has no Escape answer; here Escape says No, the cautious one.
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
            count = 2;
            closed = IDNO;
            break;
        case MB_OKCANCEL:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
            count = 2;
            closed = IDCANCEL;
            break;
        default:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
            count = 1;
            closed = IDOK;
            break;
    }
    // SDL has three icons; the question mark shows as information.
    Uint32 flags;
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            flags = SDL_MESSAGEBOX_ERROR;
            break;
        case MB_ICONEXCLAMATION:
            flags = SDL_MESSAGEBOX_WARNING;
            break;
        default:
            flags = SDL_MESSAGEBOX_INFORMATION;
            break;
    }
    SdlWindow* w = SdlFindWindow(owner);
    SDL_MessageBoxData box = {};
    box.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = w ? w->sdl : nullptr;
    box.title = caption ? caption : "Error";
    box.message = text ? text : "";
    box.numbuttons = count;
    box.buttons = buttons;
    int answer = -1;
    // Nobody gives a new box the keyboard focus with no window manager, and our window holds it outright.
    if (g_sdlFocus && g_sdlFocus->sdl) SdlFocusFollowsPointer(g_sdlFocus->sdl);
    int shown = SDL_ShowMessageBox(&box, &answer);
    if (g_sdlFocus && g_sdlFocus->sdl) SDL_SetWindowInputFocus(g_sdlFocus->sdl);
    if (shown != 0) {
        // Windows' own box does not fail this way; say why on stderr rather than answer silently.
        fprintf(stderr, "MessageBoxA: SDL could not show the box: %s\n", SDL_GetError());
        return 0;
    }
    return answer < 0 ? closed : answer;
}
