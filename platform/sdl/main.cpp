// The plain entry point on Linux: it readies SDL's video and hands over to WinMain.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/sdl/sdl_platform.h"

int main(int argc, char** argv) {
    SdlCatchQuitSignals();
    // -display NAME, as every X program takes it, is the display SDL opens.
    for (int i = 1; i + 1 < argc; i++)
        if (!strcmp(argv[i], "-display") || !strcmp(argv[i], "--display")) setenv("DISPLAY", argv[i + 1], 1);
    // The window procedure decides about the screen saver, and a close request is the procedure's business.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A fullscreen popup stays up when it loses the focus, as on Windows.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "%s: cannot open a display: %s\n", argv[0], SDL_GetError());
        return 1;
    }
    // With no server to talk to, SDL falls back to drivers that draw nowhere; a window there is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0) {
        const char* display = getenv("DISPLAY");
        fprintf(stderr,
                "%s: cannot open a display: no X server answered at DISPLAY=%s, and SDL's \"%s\" video driver "
                "shows nothing\n",
                argv[0], display ? display : "(unset)", driver ? driver : "none");
        SDL_Quit();
        return 1;
    }
    SdlSurviveXErrors();
    // Windows hands WinMain the command line without the program's name.
    std::string commandLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOW);
    SDL_Quit();
    return code;
}
