// The contract's table and the calls of each case. Only Win32 is called here, so the same file is built for
// every platform; the drivers (contract.h) press the keys of boxes and stand in for another program's window.
#include "tests/contract/contract.h"

#include <stdio.h>
#include <string.h>

static const char kClass[] = "Contract";

// What the calls gave so far in the case that runs.
static std::vector<std::string> g_events;

static void Note(const std::string& event) { g_events.push_back(event); }
static void Note(const char* call, long long value) { Note(std::string(call) + " " + std::to_string(value)); }

// What the window procedure does besides noting what it hears.
static bool g_destroyInCreate;  // DestroyWindow from WM_CREATE
static LRESULT g_createAnswer;  // what WM_CREATE returns
static bool g_destroyInDestroy;
static HWND g_partner;  // a window that the first WM_DESTROY heard destroys too

static bool g_quiet;  // messages are not noted

static LRESULT CALLBACK ContractProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_quiet && message != WM_SYSCOMMAND) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        Note("WM_CREATE");
        if (g_destroyInCreate) Note("DestroyWindow in WM_CREATE", DestroyWindow(window));
        return g_createAnswer;
    case WM_DESTROY:
        Note("WM_DESTROY");
        // Once: a platform that sends WM_DESTROY again would otherwise recurse without end.
        if (g_destroyInDestroy) {
            g_destroyInDestroy = false;
            Note("DestroyWindow in WM_DESTROY", DestroyWindow(window));
        }
        if (g_partner && g_partner != window) {
            HWND partner = g_partner;
            g_partner = nullptr;
            Note("DestroyWindow of the other in WM_DESTROY", DestroyWindow(partner));
        }
        return 0;
    case WM_SIZE: Note("WM_SIZE", (long long)wParam); break;
    case WM_SHOWWINDOW: Note("WM_SHOWWINDOW", (long long)wParam); break;
    case WM_ACTIVATE:
        Note("WM_ACTIVATE " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam) ? 1 : 0));
        break;
    case WM_SETFOCUS: Note("WM_SETFOCUS"); break;
    case WM_KILLFOCUS: Note("WM_KILLFOCUS"); break;
    case WM_SYSCOMMAND:
        // The screen saver may not start while a case runs.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

static HWND MakeWindow(DWORD style = WS_POPUP, HWND parent = nullptr) {
    return CreateWindowExA(0, kClass, "Contract", style, 0, 0, 160, 120, parent, nullptr, Instance(), nullptr);
}

PIXELFORMATDESCRIPTOR ContractFormat() {
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 16;
    pfd.cDepthBits = 16;
    return pfd;
}

// Takes every message that waits and hands each to its window.
static void Pump() {
    MSG message;
    for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); i++) {
        if (message.message == WM_QUIT) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A window with its pixel format set, and so ready for a context.
static HWND MakeFormattedWindow(HDC* dc) {
    HWND window = MakeWindow();
    *dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = ContractFormat();
    SetPixelFormat(*dc, ChoosePixelFormat(*dc, &pfd), &pfd);
    return window;
}

static void EndWindow(HWND window, HDC dc) {
    if (dc) ReleaseDC(window, dc);
    if (IsWindow(window)) DestroyWindow(window);
}

static void FormatNullDescriptor() {
    HDC dc;
    HWND window = MakeWindow();
    dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = ContractFormat();
    int format = ChoosePixelFormat(dc, &pfd);
    Note("ChoosePixelFormat found", format > 0);
    Note("SetPixelFormat without a descriptor", SetPixelFormat(dc, format, nullptr));
    HGLRC context = wglCreateContext(dc);
    Note("wglCreateContext made", context != nullptr);
    if (context) wglDeleteContext(context);
    EndWindow(window, dc);
}

static void FormatWrongSize() {
    HWND window = MakeWindow();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = ContractFormat();
    pfd.nSize = 0;
    int format = ChoosePixelFormat(dc, &pfd);
    Note("ChoosePixelFormat with nSize 0 found", format > 0);
    if (format) Note("SetPixelFormat with nSize 0", SetPixelFormat(dc, format, &pfd));
    EndWindow(window, dc);
}

static void FormatSetTwice() {
    HWND window = MakeWindow();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = ContractFormat();
    int format = ChoosePixelFormat(dc, &pfd);
    Note("SetPixelFormat", SetPixelFormat(dc, format, &pfd));
    Note("SetPixelFormat the same again", SetPixelFormat(dc, format, &pfd));
    Note("SetPixelFormat of no format", SetPixelFormat(dc, 0, &pfd));
    EndWindow(window, dc);
}

static void FormatNoWindow() {
    PIXELFORMATDESCRIPTOR pfd = ContractFormat();
    Note("ChoosePixelFormat of no device context", ChoosePixelFormat(nullptr, &pfd));
    Note("SetPixelFormat of no device context", SetPixelFormat(nullptr, 1, &pfd));
}

static void ContextNoneCurrent() {
    Note("wglGetCurrentContext is none", wglGetCurrentContext() == nullptr);
    Note("wglMakeCurrent of none", wglMakeCurrent(nullptr, nullptr));
    HWND window = MakeWindow();
    HDC dc = GetDC(window);
    Note("wglCreateContext before the format made", wglCreateContext(dc) != nullptr);
    Note("SwapBuffers before the format", SwapBuffers(dc));
    EndWindow(window, dc);
}

static void ContextMadeTwice() {
    HDC dc;
    HWND window = MakeFormattedWindow(&dc);
    HGLRC context = wglCreateContext(dc);
    Note("wglCreateContext made", context != nullptr);
    Note("current after wglCreateContext", wglGetCurrentContext() == context);
    Note("wglMakeCurrent", wglMakeCurrent(dc, context));
    Note("wglMakeCurrent again", wglMakeCurrent(dc, context));
    Note("current", wglGetCurrentContext() == context);
    HGLRC second = wglCreateContext(dc);
    Note("a second wglCreateContext made", second != nullptr && second != context);
    Note("current after the second", wglGetCurrentContext() == context);
    Note("wglMakeCurrent of the second", wglMakeCurrent(dc, second));
    Note("the second current", wglGetCurrentContext() == second);
    Note("SwapBuffers", SwapBuffers(dc));
    wglMakeCurrent(nullptr, nullptr);
    Note("wglDeleteContext", wglDeleteContext(context));
    Note("wglDeleteContext of the second", wglDeleteContext(second));
    EndWindow(window, dc);
}

static void ContextDeletedWhileCurrent() {
    HDC dc;
    HWND window = MakeFormattedWindow(&dc);
    HGLRC context = wglCreateContext(dc);
    Note("wglMakeCurrent", wglMakeCurrent(dc, context));
    Note("wglDeleteContext while current", wglDeleteContext(context));
    Note("current afterwards is none", wglGetCurrentContext() == nullptr);
    Note("wglDeleteContext again", wglDeleteContext(context));
    Note("wglMakeCurrent of the deleted", wglMakeCurrent(dc, context));
    EndWindow(window, dc);
}

// A box of `type` answered with `key` by the driver; the answer is noted.
// Each box has a caption of its own, so that a driver never takes one for the one before.
static void Box(UINT type, const char* key, HWND owner = nullptr) {
    static int number = 0;
    std::string caption = "Contract Box " + std::to_string(++number);
    if (!ContractAnswerNextBox(key, caption.c_str())) return Note("the driver cannot answer boxes");
    std::string text = std::string("A case of the contract: press ") + key + ".";
    Note("MessageBoxA", MessageBoxA(owner, text.c_str(), caption.c_str(), type));
}

static void BoxOkReturn() { Box(MB_OK | MB_ICONEXCLAMATION, "Return"); }
static void BoxOkEscape() { Box(MB_OK | MB_ICONINFORMATION, "Escape"); }
static void BoxOkCancelReturn() { Box(MB_OKCANCEL, "Return"); }
static void BoxOkCancelEscape() { Box(MB_OKCANCEL, "Escape"); }
static void BoxYesNoReturn() { Box(MB_YESNO | MB_ICONQUESTION, "Return"); }
static void BoxYesNoEscape() { Box(MB_YESNO | MB_ICONQUESTION, "Escape"); }
static void BoxUnshownYesNo() { Box(MB_YESNO, "unshown"); }
static void BoxUnshownOkCancel() { Box(MB_OKCANCEL, "unshown"); }

// What the owner hears while its box is up is the platform's own business; it has the focus again after.
static void BoxOwned() {
    g_quiet = true;
    HWND window = MakeWindow();
    ShowWindow(window, SW_SHOW);
    Pump();
    Box(MB_OK, "Return", window);
    Pump();
    Note("focused", GetFocus() == window);
    EndWindow(window, nullptr);
}

// An owner that is no window: no box is shown.
static void BoxBadOwner() {
    Note("MessageBoxA", MessageBoxA((HWND)(uintptr_t)0x7ff0, "No owner.", "Contract Box", MB_OK));
}

static void ShowActivates() {
    HWND window = MakeWindow();
    Note("ShowWindow", ShowWindow(window, SW_SHOW));
    Pump();
    Note("focused", GetFocus() == window);
    Note("ShowWindow again", ShowWindow(window, SW_SHOW));
    Note("ShowWindow hidden", ShowWindow(window, SW_HIDE));
    Pump();
    Note("focused", GetFocus() == window);
    EndWindow(window, nullptr);
}

static void MinimiseRestore() {
    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW);
    ShowWindow(window, SW_SHOW);
    Pump();
    g_events.clear();
    Note("ShowWindow minimised", ShowWindow(window, SW_MINIMIZE));
    Pump();
    Note("focused", GetFocus() == window);
    Note("ShowWindow restored", ShowWindow(window, SW_RESTORE));
    Pump();
    Note("focused", GetFocus() == window);
    EndWindow(window, nullptr);
}

static void DestroyedByItsCreate(LRESULT answer) {
    g_destroyInCreate = true;
    g_createAnswer = answer;
    HWND window = MakeWindow();
    Note("CreateWindowExA made", window != nullptr);
    Pump();
}

static void DestroyInCreate() { DestroyedByItsCreate(0); }
static void DestroyInFailedCreate() { DestroyedByItsCreate(-1); }

static void DestroyInDestroy() {
    HWND window = MakeWindow();
    g_destroyInDestroy = true;
    Note("DestroyWindow", DestroyWindow(window));
    Note("IsWindow afterwards", IsWindow(window));
    Note("DestroyWindow again", DestroyWindow(window));
}

// Two windows in another program's window, which goes: the first to hear WM_DESTROY destroys the second.
static void DestroyPartnerInDestroy() {
    HWND parent = ContractMakeForeignWindow();
    if (!parent) return Note("no other program's window");
    HWND first = MakeWindow(WS_CHILD | WS_VISIBLE, parent);
    HWND second = MakeWindow(WS_CHILD | WS_VISIBLE, parent);
    Note("both made", first && second);
    g_events.clear();
    g_partner = second;
    ContractEndForeignWindow(parent);
    Pump();
    Note("IsWindow of the first", IsWindow(first));
    Note("IsWindow of the second", IsWindow(second));
}

// How a platform departs from Windows in a row: another result, or none because it cannot do the case.
struct ContractDeparture {
    const char* platform;
    const char* wanted;  // null: not run
    const char* why;
};

struct ContractCase {
    const char* name;
    void (*run)();
    const char* windows;  // what Windows gives, as Wine shows it
    std::vector<ContractDeparture> departures;
};

static const char kNoForeignWindow[] = "a page has no other program's windows";

// The table. `windows` is the contract, what Windows gives; a row of "windows" among the departures is where
// Wine, the reference these rows were measured on, gives something else, and says which is right.
// clang-format off
static const std::vector<ContractCase> kCases = {
    // Windows takes the descriptor only as a record of the request, and never reads its size.
    {"format-null-descriptor", FormatNullDescriptor,
     "WM_CREATE; WM_SIZE 0; ChoosePixelFormat found 1; SetPixelFormat without a descriptor 1; "
     "wglCreateContext made 1; WM_DESTROY", {}},
    {"format-wrong-size", FormatWrongSize,
     "WM_CREATE; WM_SIZE 0; ChoosePixelFormat with nSize 0 found 1; SetPixelFormat with nSize 0 1; WM_DESTROY", {}},
    // A window's format is set once: the same one again is granted, another refused.
    {"format-set-twice", FormatSetTwice,
     "WM_CREATE; WM_SIZE 0; SetPixelFormat 1; SetPixelFormat the same again 1; SetPixelFormat of no format 0; "
     "WM_DESTROY", {}},
    {"format-no-window", FormatNoWindow,
     "ChoosePixelFormat of no device context 0; SetPixelFormat of no device context 0", {}},
    {"context-none-current", ContextNoneCurrent,
     "wglGetCurrentContext is none 1; wglMakeCurrent of none 1; WM_CREATE; WM_SIZE 0; "
     "wglCreateContext before the format made 0; SwapBuffers before the format 0; WM_DESTROY",
     {{"windows",
       "wglGetCurrentContext is none 1; wglMakeCurrent of none 0; WM_CREATE; WM_SIZE 0; "
       "wglCreateContext before the format made 0; SwapBuffers before the format 0; WM_DESTROY",
       "Wine refuses to release a context when none is current; Windows' documentation has the call make none "
       "current, and the stand-ins grant it, as the program's teardown expects"}}},
    {"context-made-twice", ContextMadeTwice,
     "WM_CREATE; WM_SIZE 0; wglCreateContext made 1; current after wglCreateContext 0; wglMakeCurrent 1; "
     "wglMakeCurrent again 1; current 1; a second wglCreateContext made 1; current after the second 1; "
     "wglMakeCurrent of the second 1; the second current 1; SwapBuffers 1; wglDeleteContext 1; "
     "wglDeleteContext of the second 1; WM_DESTROY", {}},
    {"context-deleted-while-current", ContextDeletedWhileCurrent,
     "WM_CREATE; WM_SIZE 0; wglMakeCurrent 1; wglDeleteContext while current 1; current afterwards is none 1; "
     "wglDeleteContext again 0; wglMakeCurrent of the deleted 0; WM_DESTROY", {}},
    {"box-ok-return", BoxOkReturn, "MessageBoxA 1", {}},
    {"box-ok-escape", BoxOkEscape, "MessageBoxA 1",
     {{"windows", "MessageBoxA 2",
       "Wine answers IDCANCEL; Windows' documentation: a box with an OK button alone gives IDOK for Escape"}}},
    {"box-okcancel-return", BoxOkCancelReturn, "MessageBoxA 1", {}},
    {"box-okcancel-escape", BoxOkCancelEscape, "MessageBoxA 2", {}},
    {"box-yesno-return", BoxYesNoReturn, "MessageBoxA 6", {}},
    // Windows' Yes/No box has no Escape answer. The stand-ins answer No, the cautious one, to Escape or to a
    // box closed by its frame, which a Linux desktop always offers.
    {"box-yesno-escape", BoxYesNoEscape, "MessageBoxA 7",
     {{"windows", "MessageBoxA 2",
       "Wine ends the box with IDCANCEL, which is none of its buttons; on Windows Escape does nothing there"}}},
    // A stand-in whose box cannot be drawn asks on the terminal, or, with none, takes the default button, so
    // that the answer is not lost; Windows' box does not fail that way.
    {"box-unshown-yesno", BoxUnshownYesNo, nullptr,
     {{"fake", "MessageBoxA 6", "a box that cannot be drawn takes its default button"},
      {"sdl", nullptr, "an X server without fonts: the platform.xvfb.unshown-* cases"},
      {"web", nullptr, "the browser's dialogs are always shown"},
      {"windows", nullptr, "Windows draws every box"}}},
    {"box-unshown-okcancel", BoxUnshownOkCancel, nullptr,
     {{"fake", "MessageBoxA 1", "a box that cannot be drawn takes its default button"},
      {"sdl", nullptr, "an X server without fonts: the platform.xvfb.unshown-* cases"},
      {"web", nullptr, "the browser's dialogs are always shown"},
      {"windows", nullptr, "Windows draws every box"}}},
    {"box-owned", BoxOwned, "MessageBoxA 1; focused 1", {}},
    // An owner that is not a window: no box, and the failure Windows documents.
    {"box-bad-owner", BoxBadOwner, "MessageBoxA 0",
     {{"windows", "MessageBoxA -1",
       "Wine gives the -1 of its failed dialog; Windows' documentation gives 0 for a box that fails"}}},
    {"show-activates", ShowActivates,
     "WM_CREATE; WM_SIZE 0; WM_SHOWWINDOW 1; WM_ACTIVATE 1 0; WM_SETFOCUS; ShowWindow 0; focused 1; "
     "ShowWindow again 1; WM_SHOWWINDOW 0; WM_ACTIVATE 0 0; WM_KILLFOCUS; ShowWindow hidden 1; focused 0; "
     "WM_DESTROY", {}},
    // A visible window that goes is hidden without WM_SHOWWINDOW, and hears its deactivation first.
    {"minimise-restore", MinimiseRestore,
     "WM_SIZE 1; WM_ACTIVATE 0 1; WM_KILLFOCUS; ShowWindow minimised 1; focused 0; WM_ACTIVATE 0 0; WM_SIZE 0; "
     "WM_ACTIVATE 1 0; WM_SETFOCUS; ShowWindow restored 1; focused 1; WM_ACTIVATE 0 0; WM_KILLFOCUS; WM_DESTROY",
     {{"sdl", nullptr,
       "X minimises through a window manager, and tells of it later: the platform.xvfb.minimize-* cases"},
      {"web", nullptr, "a page cannot minimise its canvas; a hidden page is a minimised window, in tests/web"},
      {"windows",
       "WM_KILLFOCUS; WM_SIZE 1; ShowWindow minimised 1; focused 0; WM_SIZE 0; WM_SETFOCUS; WM_ACTIVATE 1 0; "
       "ShowWindow restored 1; focused 1; WM_ACTIVATE 0 0; WM_KILLFOCUS; WM_DESTROY",
       "Wine, with no other window to activate, keeps the minimised one active and tells it only of its size; "
       "Windows activates the next window, and the minimised one hears WM_ACTIVATE inactive and minimised, "
       "which a program pausing while minimised relies on"}}},
    {"destroy-in-create", DestroyInCreate,
     "WM_CREATE; WM_DESTROY; DestroyWindow in WM_CREATE 1; CreateWindowExA made 0", {}},
    {"destroy-in-failed-create", DestroyInFailedCreate,
     "WM_CREATE; WM_DESTROY; DestroyWindow in WM_CREATE 1; CreateWindowExA made 0", {}},
    // A window being destroyed is not destroyed again: the call is granted and sends nothing more.
    {"destroy-in-destroy", DestroyInDestroy,
     "WM_CREATE; WM_SIZE 0; WM_DESTROY; DestroyWindow in WM_DESTROY 1; DestroyWindow 1; IsWindow afterwards 0; "
     "DestroyWindow again 0",
     {{"windows",
       "WM_CREATE; WM_SIZE 0; WM_DESTROY; WM_DESTROY; DestroyWindow in WM_DESTROY 1; DestroyWindow 1; "
       "IsWindow afterwards 0; DestroyWindow again 0",
       "Wine sends WM_DESTROY again, and a procedure that destroys its window each time recurses until Wine's "
       "nesting limit (66 deep): the stand-ins send it once"}}},
    // The windows in another program's window go with it, each looked up again before it goes: the first to
    // hear of it destroys the second, which is then not destroyed twice.
    {"destroy-partner-in-destroy", DestroyPartnerInDestroy,
     "WM_DESTROY; WM_SHOWWINDOW 0; WM_DESTROY; DestroyWindow of the other in WM_DESTROY 1; IsWindow of the first 0; "
     "IsWindow of the second 0",
     {{"sdl", nullptr, "another program's X window goes later, as an event: the probe's foreign-gone case"},
      {"web", nullptr, kNoForeignWindow}}},
};
// clang-format on

static void ResetCase() {
    g_events.clear();
    g_destroyInCreate = false;
    g_createAnswer = 0;
    g_destroyInDestroy = false;
    g_partner = nullptr;
    g_quiet = false;
}

static std::string Joined(const std::vector<std::string>& events) {
    std::string all;
    for (const std::string& e : events) all += (all.empty() ? "" : "; ") + e;
    return all;
}

std::vector<std::string> ContractCaseNames() {
    std::vector<std::string> names;
    for (const ContractCase& c : kCases) names.push_back(c.name);
    return names;
}

std::vector<ContractResult> RunContractCases(const char* platform, const char* only) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = ContractProc;
    windowClass.hInstance = Instance();
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass);
    std::vector<ContractResult> results;
    for (const ContractCase& c : kCases) {
        if (only && strcmp(only, c.name) != 0) continue;
        ContractResult result = {c.name, kContractPassed, "", c.windows ? c.windows : "", ""};
        bool run = c.windows != nullptr;
        for (const ContractDeparture& d : c.departures) {
            if (strcmp(d.platform, platform) != 0) continue;
            run = d.wanted != nullptr;
            result.wanted = d.wanted ? d.wanted : "";
            result.note = d.why;
        }
        if (!run) {
            if (result.note.empty()) result.note = "Windows has no such case";
            result.outcome = kContractNotRun;
            results.push_back(result);
            continue;
        }
        ResetCase();
        c.run();
        Pump();
        result.got = Joined(g_events);
        ResetCase();
        result.outcome = result.got == result.wanted ? kContractPassed : kContractFailed;
        results.push_back(result);
    }
    UnregisterClassA(kClass, Instance());
    return results;
}

std::string DescribeContractResult(const ContractResult& r) {
    switch (r.outcome) {
    case kContractPassed: return "pass " + r.name + (r.note.empty() ? "" : " (" + r.note + ")");
    case kContractFailed: return "FAIL " + r.name + ": got [" + r.got + "], wanted [" + r.wanted + "]";
    case kContractNotRun: break;
    }
    return "skip " + r.name + ": " + r.note;
}

int PrintContractCases(const char* platform) {
    int failed = 0;
    for (const ContractResult& r : RunContractCases(platform)) {
        printf("%s\n", DescribeContractResult(r).c_str());
        fflush(stdout);
        failed += r.outcome == kContractFailed;
    }
    printf("contract done: %d failed\n", failed);
    fflush(stdout);
    return failed;
}
