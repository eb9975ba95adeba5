// The stand-ins' message boxes: the buttons of each kind of box and what each way of leaving it answers. The
// backend draws the box and reads which button was pressed.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "platform/common/backend.h"
#include "platform/common/windows.h"

// A box that cannot be shown still reaches the user: after the backend's word on why, its caption and text go to
// standard error, and the answer is asked on the terminal when there is one. Without one the box takes its
// default button, the one Return would press: Windows' box does not fail this way, so the answer must not be
// lost with it.
static int AnswerOnTerminal(const char* caption, const char* text, const PlatformBoxButton* buttons, int count) {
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
    if (!BackendHasTerminal()) {
        fprintf(stderr, "  Answered %s, the default: standard input is not a terminal to ask on.\n", buttons[0].text);
        return 0;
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
            return 0;
        }
        line[strcspn(line, "\r\n")] = 0;
        if (!line[0]) return 0;
        // A button's name or its first letter, in any case.
        for (int i = 0; i < count; i++)
            if (strcasecmp(line, buttons[i].text) == 0 || (!line[1] && tolower(line[0]) == tolower(buttons[i].text[0])))
                return i;
    }
}

// Every kind of box the program shows: OK, OK/Cancel and Yes/No, the default button first; any other kind
// is shown as OK. A box that goes without a button answers Cancel, or OK when it has no Cancel. Windows' Yes/No
// box cannot go that way; a Linux desktop always offers its frame's close box, and Escape, so here they
// answer No, the cautious one.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!BackendAllows("MessageBoxA", (uintptr_t)owner, (uintptr_t)text, (uintptr_t)caption, type)) return 0;
    // An owner that is no window fails the box, as on Windows; another program's window owns it as none.
    PlatformWindow* ownerWindow = PlatformFindWindow(owner);
    if (owner && !ownerWindow && !IsWindow(owner)) return 0;
    static const PlatformBoxButton kOk[] = {{IDOK, "OK"}};
    static const PlatformBoxButton kOkCancel[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    static const PlatformBoxButton kYesNo[] = {{IDYES, "Yes"}, {IDNO, "No"}};
    const PlatformBoxButton* buttons = kOk;
    int count = 1;
    int closed = IDOK;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = kOkCancel;
        count = 2;
        closed = IDCANCEL;
        break;
    case MB_YESNO:
        buttons = kYesNo;
        count = 2;
        closed = IDNO;
        break;
    }
    UINT icon = type & MB_ICONMASK;
    if (icon != MB_ICONHAND && icon != MB_ICONQUESTION && icon != MB_ICONEXCLAMATION && icon != MB_ICONASTERISK)
        icon = 0;
    const char* shownCaption = caption ? caption : "Error";
    const char* shownText = text ? text : "";
    int answer = BackendShowBox(ownerWindow, shownText, shownCaption, icon, buttons, count);
    if (answer == kBoxUnshown) answer = AnswerOnTerminal(shownCaption, shownText, buttons, count);
    if (answer >= 0 && answer < count) return buttons[answer].id;
    return closed;
}
