// Reads the program's windows and message boxes from inside Wine, for the checks that X cannot see.
// A console program of the test harness: run it with wine in the same prefix while the demo runs.
//   wininfo window TITLE   prints: its handle, outer L T R B, client W H at X Y, the style kind, the largest
//                          window size, whether visible and foreground
//   wininfo box CAPTION    prints: its owner, whether foreground, then its text, icon and buttons, one a line
//   wininfo answer STYLE   shows a box of that MB_ style number and prints the button that answered it
//                          (how Wine's boxes answer keys, for comparing with the stand-in's)
// Exits 1 when the window or box is not there.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Search {
    const char* className;
    const char* title;
    HWND found;
};

static BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    Search* search = (Search*)data;
    char className[64] = "", title[256] = "";
    GetClassNameA(window, className, sizeof(className));
    GetWindowTextA(window, title, sizeof(title));
    if (strcmp(className, search->className) || strcmp(title, search->title)) return TRUE;
    search->found = window;
    return FALSE;
}

// FindWindowA compares titles without case, and the program has both an "ERROR" and an "Error" box.
static HWND FindExactly(const char* className, const char* title) {
    Search search = {className, title, NULL};
    EnumWindows(MatchWindow, (LPARAM)&search);
    return search.found;
}

static const char* StyleKind(LONG style) {
    if ((style & WS_POPUP) && !(style & WS_CAPTION)) return "popup";
    if ((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW) return "overlapped";
    return "other";
}

static int ShowWindowFacts(const char* title) {
    HWND window = FindExactly("OpenGL", title);
    if (!window) return 1;
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    LONG style = GetWindowLongA(window, GWL_STYLE);
    LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    printf("handle %p\n", (void*)window);
    printf("outer %ld %ld %ld %ld\n", outer.left, outer.top, outer.right, outer.bottom);
    printf("client %ld %ld at %ld %ld\n", client.right - client.left, client.bottom - client.top, origin.x, origin.y);
    printf("style %s clip %d appwindow %d windowedge %d\n", StyleKind(style),
           (style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) == (WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
           (exStyle & WS_EX_APPWINDOW) != 0, (exStyle & WS_EX_WINDOWEDGE) != 0);
    // Windows keeps a window within the largest size a user could drag it to.
    printf("maxtrack %d %d\n", GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK));
    printf("visible %d foreground %d\n", IsWindowVisible(window) ? 1 : 0, GetForegroundWindow() == window);
    return 0;
}

// The box's own children: one static holding the text, one holding the icon, and the buttons.
static BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    char className[64] = "", text[512] = "";
    GetClassNameA(child, className, sizeof(className));
    GetWindowTextA(child, text, sizeof(text));
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (!_stricmp(className, "Static")) {
        // The box keeps an empty icon control when no icon was asked for.
        if ((style & SS_TYPEMASK) == SS_ICON) {
            if (SendMessageA(child, STM_GETICON, 0, 0)) printf("icon\n");
        } else {
            // Line breaks written as \n, so that a text ending in one shows it.
            printf("text ");
            for (const char* c = text; *c; c++) {
                if (*c == '\n')
                    printf("\\n");
                else if (*c == '\r')
                    printf("\\r");
                else
                    putchar(*c);
            }
            printf("\n");
        }
    } else if (!_stricmp(className, "Button")) {
        printf("button %s\n", text);
    }
    return TRUE;
}

static int ShowBoxFacts(const char* caption) {
    HWND box = FindExactly("#32770", caption);
    if (!box) return 1;
    HWND owner = GetWindow(box, GW_OWNER);
    // Keys reach the box only once Wine has made it the foreground window.
    printf("owner %s foreground %d\n", owner ? "yes" : "none", GetForegroundWindow() == box);
    EnumChildWindows(box, PrintChild, 0);
    return 0;
}

int main(int argc, char** argv) {
    // Each line goes out at once: the harness reads it while the box may still be up.
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc == 3 && !strcmp(argv[1], "window")) return ShowWindowFacts(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "box")) return ShowBoxFacts(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "answer")) {
        printf("answer %d\n", MessageBoxA(NULL, "Probe question", "Probe Box", (UINT)strtoul(argv[2], NULL, 0)));
        return 0;
    }
    fprintf(stderr, "usage: wininfo window TITLE | box CAPTION | answer STYLE\n");
    return 2;
}
