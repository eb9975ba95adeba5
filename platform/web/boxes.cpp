// The web stand-in's message boxes: the browser's own modal dialogs, confirm for a box of two buttons (its OK
// the first, its Cancel the second) and alert for one.
#include <emscripten.h>

#include "platform/web/web_platform.h"

// The dialogs have no title bar of their own, so the caption heads the text.
EM_JS(int, WebDialog, (const char* text, const char* caption, int question), {
    var message = UTF8ToString(caption) + "\n\n" + UTF8ToString(text);
    if (question) return confirm(message) ? 1 : 0;
    alert(message);
    return 1;
});

// The page has no terminal: a box it cannot show takes its default button.
bool BackendHasTerminal() { return false; }

int BackendShowBox(PlatformWindow*, const char* text, const char* caption, UINT, const PlatformBoxButton*, int count) {
    if (count == 1) {
        WebDialog(text, caption, 0);
        return 0;
    }
    return WebDialog(text, caption, 1) ? 0 : kBoxClosed;
}
