// The stand-in's message boxes, drawn by SDL with the text, caption, buttons and icon asked for.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <string>

#include "platform/sdl/sdl_platform.h"

// A box SDL cannot draw (no fonts on the X server, no message system, no display) still reaches the user:
// its caption and text go to standard error, and the answer is asked on the terminal when there is one.
// Without a terminal the box takes its default button, the one Return would press.
static int SdlAnswerElsewhere(const char* caption, const char* text, const SDL_MessageBoxButtonData* buttons,
                              int count) {
    fprintf(stderr, "MessageBoxA: SDL could not show the box (%s); it reads:\n", SDL_GetError());
    fprintf(stderr, "  [%s]\n", caption);
    std::string lines = text;
    for (size_t start = 0; start <= lines.size();) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        fprintf(stderr, "  %s\n", lines.substr(start, end - start).c_str());
        start = end + 1;
    }
    std::string names = buttons[0].text;
    for (int i = 1; i < count; i++) names += std::string(i + 1 == count ? " or " : ", ") + buttons[i].text;
    if (!isatty(STDIN_FILENO)) {
        fprintf(stderr, "  Answered %s, the default: standard input is not a terminal to ask on.\n", buttons[0].text);
        return buttons[0].buttonid;
    }
    for (;;) {
        if (count == 1)
            fprintf(stderr, "  Press Return for %s: ", buttons[0].text);
        else
            fprintf(stderr, "  Answer %s (Return for %s): ", names.c_str(), buttons[0].text);
        fflush(stderr);
        char line[64];
        if (!fgets(line, sizeof line, stdin)) {
            fprintf(stderr, "\n  Answered %s, the default: the terminal closed.\n", buttons[0].text);
            return buttons[0].buttonid;
        }
        line[strcspn(line, "\r\n")] = 0;
        if (!line[0]) return buttons[0].buttonid;
        // A button's name or its first letter, in any case.
        for (int i = 0; i < count; i++)
            if (strcasecmp(line, buttons[i].text) == 0 || (!line[1] && tolower(line[0]) == tolower(buttons[i].text[0])))
                return buttons[i].buttonid;
    }
}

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
    case MB_ICONHAND: flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: flags = SDL_MESSAGEBOX_WARNING; break;
    default: flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    SDL_Window* ownerSdl = SdlWindowOf(PlatformFindWindow(owner));
    SDL_MessageBoxData box = {};
    box.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = ownerSdl;
    box.title = caption ? caption : "Error";
    box.message = text ? text : "";
    box.numbuttons = count;
    box.buttons = buttons;
    int answer = -1;
    // Nobody gives a new box the keyboard focus with no window manager, and our window holds it outright.
    if (SDL_Window* focus = SdlWindowOf(g_platformFocus)) SdlFocusFollowsPointer(focus);
    int shown = SDL_ShowMessageBox(&box, &answer);
    if (SDL_Window* focus = SdlWindowOf(g_platformFocus)) g_platformFocus->native->focusPending = !SdlTakeFocus(focus);
    // Windows' own box does not fail this way, so the answer must not be lost with it.
    if (shown != 0) return SdlAnswerElsewhere(box.title, box.message, buttons, count);
    return answer < 0 ? closed : answer;
}
