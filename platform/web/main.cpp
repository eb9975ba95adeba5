// The web page's entry point: it hands over to WinMain, tells the page when the program has ended, and
// gives tests the state hash of the running simulation.
#include <emscripten.h>
#include <stdio.h>

#include "platform/web/web_platform.h"
#include "sim/hash.h"
#include "sim/sim.h"

EM_JS(void, WebSayEnded, (int code), {
    if (Module.onEnded) Module.onEnded(code);
});

// The same hash as galaxy-frames --hash prints, as 16 hex digits.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebStateHash() {
    static char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)HashGalaxySim(g_sim));
    return text;
}

int main() {
    EM_ASM({
        Module.stateHash = function() { return UTF8ToString(Module._WebStateHash()); };
    });
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOW);
    WebSayEnded(code);
    return code;
}
