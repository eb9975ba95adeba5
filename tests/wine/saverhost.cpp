// The Windows side of galaxies.scr's tests under Wine: a host window for its preview and its owned dialog,
// and readings of its windows that X cannot give. A console program of the test harness.
//   saverhost preview SCR FORMAT   makes a 400 x 300 parent, starts SCR with FORMAT's arguments (printf, the
//                                  parent's handle as %lu), checks that the saver's window is its child of
//                                  the parent's client size, destroys the parent and waits for the saver
//   saverhost owned SCR FORMAT     makes a window, starts SCR with FORMAT's arguments and prints whether the
//                                  settings dialog is owned by that window, then cancels it
//   saverhost dialog               prints the settings dialog's two texts, one a line
//   saverhost set ZOOM RATE        types both into the settings dialog and presses OK
//   saverhost cancel               presses the settings dialog's Cancel
//   saverhost popup                prints the full-screen saver's window: rectangle, topmost, visible, and the
//                                  virtual screen
// Exits 1 on a failed check, with the reason on standard error.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* const kDialogTitle = "Galaxies Settings";

static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

static void Pump(DWORD milliseconds) {
    DWORD end = GetTickCount() + milliseconds;
    MSG message;
    while ((LONG)(end - GetTickCount()) > 0) {
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

// Waits for a process while handling the host's messages: the saver's windows send some to the host window
// (its owner or parent) and wait for the answer.
static DWORD WaitPumping(HANDLE process, DWORD milliseconds) {
    DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        DWORD left = (LONG)(end - GetTickCount()) > 0 ? end - GetTickCount() : 0;
        DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, left, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) return WAIT_OBJECT_0;
        if (woken != WAIT_OBJECT_0 + 1) return WAIT_TIMEOUT;
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

static HWND MakeHost(int width, int height) {
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof(windowClass));
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "SaverHost";
    RegisterClassA(&windowClass);
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowExA(0, "SaverHost", "Saver host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                                r.right - r.left, r.bottom - r.top, NULL, NULL, windowClass.hInstance, NULL);
    if (host) ShowWindow(host, SW_SHOW);
    Pump(200);
    return host;
}

static bool StartSaver(const char* scr, const char* format, HWND window, PROCESS_INFORMATION* process) {
    char arguments[128], line[MAX_PATH + 160];
    snprintf(arguments, sizeof arguments, format, (unsigned long)(ULONG_PTR)window);
    snprintf(line, sizeof line, "\"%s\" %s", scr, arguments);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    printf("started: %s\n", arguments);
    return CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, process) != 0;
}

static int Fail(const char* what) {
    fprintf(stderr, "saverhost: %s\n", what);
    return 1;
}

static int Preview(const char* scr, const char* format) {
    HWND host = MakeHost(400, 300);
    if (!host) return Fail("no host window");
    PROCESS_INFORMATION process;
    if (!StartSaver(scr, format, host, &process)) return Fail("the saver did not start");
    HWND child = NULL;
    for (int i = 0; i < 300 && !child; ++i) {
        Pump(50);
        child = GetWindow(host, GW_CHILD);
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    if (!child) return Fail("the saver made no child window of the host");
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    RECT parentClient, childClient;
    GetClientRect(host, &parentClient);
    GetClientRect(child, &childClient);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    printf("child of the host: class %s, %s, %s, client %ldx%ld, host client %ldx%ld\n", className,
           (style & WS_CHILD) ? "WS_CHILD" : "not WS_CHILD", owner == process.dwProcessId ? "the saver's" : "another's",
           childClient.right, childClient.bottom, parentClient.right, parentClient.bottom);
    bool ok = (style & WS_CHILD) && owner == process.dwProcessId && childClient.right == parentClient.right &&
              childClient.bottom == parentClient.bottom;
    // Input over the preview does not end it.
    PostMessageA(child, WM_KEYDOWN, 'A', 0);
    PostMessageA(child, WM_MOUSEMOVE, 0, MAKELPARAM(200, 150));
    Pump(1500);
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) return Fail("the preview ended on input");
    DWORD start = GetTickCount();
    DestroyWindow(host);
    DWORD waited = WaitPumping(process.hProcess, 10000);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        return Fail("the saver went on after its parent was destroyed");
    }
    printf("the saver ended with %lu, %lu ms after the host was destroyed\n", code, GetTickCount() - start);
    return ok && code == 0 ? 0 : 1;
}

static HWND FindDialog() {
    HWND dialog = FindWindowA(NULL, kDialogTitle);
    return dialog && IsWindowVisible(dialog) ? dialog : NULL;
}

static int Owned(const char* scr, const char* format) {
    HWND host = MakeHost(300, 200);
    if (!host) return Fail("no host window");
    PROCESS_INFORMATION process;
    if (!StartSaver(scr, format, host, &process)) return Fail("the saver did not start");
    // The dialog is there once it shows: before that its own set-up may still be running.
    HWND dialog = NULL;
    for (int i = 0; i < 300 && !(dialog && IsWindowVisible(dialog)); ++i) {
        Pump(50);
        dialog = FindDialog();
    }
    if (!dialog || !IsWindowVisible(dialog)) {
        TerminateProcess(process.hProcess, 99);
        return Fail("no settings dialog");
    }
    HWND owner = GetWindow(dialog, GW_OWNER);
    printf("dialog owned by the host: %s\n", owner == host ? "yes" : "no");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDCANCEL));
    DWORD waited = WaitPumping(process.hProcess, 10000);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    // A saver left running would hold the test's output open.
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    printf("Cancel ended it with %lu\n", code);
    return owner == host && waited == WAIT_OBJECT_0 && code == 0 ? 0 : 1;
}

static int Dialog() {
    HWND dialog = FindDialog();
    if (!dialog) return 1;
    char zoom[32] = "", rate[32] = "";
    GetDlgItemTextA(dialog, 101, zoom, sizeof zoom);
    GetDlgItemTextA(dialog, 102, rate, sizeof rate);
    printf("%s\n%s\n", zoom, rate);
    return 0;
}

static int Set(const char* zoom, const char* rate) {
    HWND dialog = FindDialog();
    if (!dialog) return Fail("no settings dialog");
    SetDlgItemTextA(dialog, 101, zoom);
    SetDlgItemTextA(dialog, 102, rate);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
    return 0;
}

static int Cancel() {
    HWND dialog = FindDialog();
    if (!dialog) return Fail("no settings dialog");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDCANCEL));
    return 0;
}

static int Popup() {
    HWND popup = FindWindowA("Galaxies", NULL);
    if (!popup) return 1;
    RECT r;
    GetWindowRect(popup, &r);
    LONG style = GetWindowLongA(popup, GWL_STYLE), exStyle = GetWindowLongA(popup, GWL_EXSTYLE);
    printf("rect %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    printf("popup %d topmost %d visible %d\n", (style & WS_POPUP) != 0, (exStyle & WS_EX_TOPMOST) != 0,
           IsWindowVisible(popup) ? 1 : 0);
    printf("virtual %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
           GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "preview")) return Preview(argv[2], argv[3]);
    if (argc == 4 && !strcmp(argv[1], "owned")) return Owned(argv[2], argv[3]);
    if (argc == 2 && !strcmp(argv[1], "dialog")) return Dialog();
    if (argc == 4 && !strcmp(argv[1], "set")) return Set(argv[2], argv[3]);
    if (argc == 2 && !strcmp(argv[1], "cancel")) return Cancel();
    if (argc == 2 && !strcmp(argv[1], "popup")) return Popup();
    fprintf(stderr, "usage: saverhost preview|owned SCR FORMAT | dialog | set ZOOM RATE | cancel | popup\n");
    return 2;
}
