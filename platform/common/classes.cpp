// The stand-ins' window classes, with the program's module handle and the stock icon and cursor.
#include "platform/common/classes.h"

#include "platform/common/backend.h"

#include <vector>

// Keeps the registered window classes in a vector, where a class is identified by its exact name
// and its instance together. RegisterClassA adds a record, CreateWindowExA looks it up through
// FindClassRecord and copies what it needs, and UnregisterClassA removes it once no window uses
// it. The module, icon and cursor handles are just the addresses of the static chars below, so
// they are non-null and distinct but hold no data.
static std::vector<ClassRecord> g_classes;
static char g_module;
static char g_stockIcon;
static char g_stockCursor;

const ClassRecord* FindClassRecord(LPCSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    // The result points into the vector, so it holds only until the next class is registered or
    // unregistered.
    for (const ClassRecord& c : g_classes)
        if (c.name == name && c.instance == instance) return &c;
    return nullptr;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (!BackendAllows("GetModuleHandleA", (uintptr_t)moduleName)) return nullptr;
    return moduleName ? nullptr : (HMODULE)&g_module;
}

// The stock icon and cursor exist as names only: the stand-ins' windows show no icon, and the pointer is
// the system's own.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (!BackendAllows("LoadIconA", (uintptr_t)instance, (uintptr_t)iconName)) return nullptr;
    // Stock names are small integers cast to pointers, so the pointer itself is compared and never
    // read as text.
    return (!instance && iconName == IDI_WINLOGO) ? (HICON)&g_stockIcon : nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    if (!BackendAllows("LoadCursorA", (uintptr_t)instance, (uintptr_t)cursorName)) return nullptr;
    return (!instance && cursorName == IDC_ARROW) ? (HCURSOR)&g_stockCursor : nullptr;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    if (!BackendAllows("RegisterClassA", (uintptr_t)windowClass)) return 0;
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    // The same name may be registered again under another instance.
    if (FindClassRecord(windowClass->lpszClassName, windowClass->hInstance)) return 0;
    g_classes.push_back(
        {windowClass->lpszClassName, windowClass->hInstance, windowClass->lpfnWndProc, windowClass->style});
    return (ATOM)g_classes.size();
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (!BackendAllows("UnregisterClassA", (uintptr_t)className, (uintptr_t)instance)) return FALSE;
    const ClassRecord* c = FindClassRecord(className, instance);
    if (!c || HasWindowOfClass(c->name, instance)) return FALSE;
    // The record's distance from the start of the vector is its index, which gives the iterator to
    // erase.
    g_classes.erase(g_classes.begin() + (c - g_classes.data()));
    return TRUE;
}
