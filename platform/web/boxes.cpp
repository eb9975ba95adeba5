// The web stand-in's message boxes: the browser's own modal dialogs, confirm for Yes/No and alert for OK.
#include <emscripten.h>

#include "platform/web/web_platform.h"

// The dialogs have no title bar of their own, so the caption heads the text.
EM_JS(int, WebDialog, (const char* text, const char* caption, int question), {
    var message = UTF8ToString(caption) + "\n\n" + UTF8ToString(text);
    if (question) return confirm(message) ? 1 : 0;
    alert(message);
    return 1;
});

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    const char* shown = text ? text : "";
    const char* title = caption ? caption : "Error";
    switch (type & MB_TYPEMASK) {
    case MB_YESNO: return WebDialog(shown, title, 1) ? IDYES : IDNO;
    case MB_OKCANCEL: return WebDialog(shown, title, 1) ? IDOK : IDCANCEL;
    default: WebDialog(shown, title, 0); return IDOK;
    }
}
