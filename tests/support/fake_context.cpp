// The fake's pixel formats, rendering contexts and buffer swaps.
#include "platform/common/windows.h"
#include "tests/support/fake_win32.h"

// Plays the pixel-format and WGL side of a window against the records in g_fake. Each entry point
// logs its call and asks FakeRefuses, which also counts it, before it judges the arguments, so a
// refused call still shows in the record. SetPixelFormat has to succeed first: creating a context,
// making one current and swapping all fail while the window's pixelFormat is 0.
static FakeWindow* WindowOfDc(HDC deviceContext) {
    PlatformWindow* window = PlatformWindowOfDc(deviceContext);
    return window ? FakeFindWindow(window->handle) : nullptr;
}

static FakeContext* FindContext(HGLRC context) {
    for (FakeContext& record : g_fake.contexts)
        if (record.alive && record.handle == context) return &record;
    return nullptr;
}

int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* format) {
    FakeRecord("ChoosePixelFormat(" + FakeHex((uintptr_t)deviceContext) + ")");
    if (format) g_fake.formatRequests.push_back(*format);
    if (FakeRefuses("ChoosePixelFormat")) return 0;
    if (!WindowOfDc(deviceContext) || !format || format->nSize != sizeof(PIXELFORMATDESCRIPTOR)) return 0;
    return g_fake.offeredFormat;
}

BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    FakeRecord("SetPixelFormat(" + FakeHex((uintptr_t)deviceContext) + ", " + std::to_string(format) + ")");
    if (FakeRefuses("SetPixelFormat")) return FALSE;
    FakeWindow* record = WindowOfDc(deviceContext);
    // A window's pixel format is set once for its whole life.
    if (!record || record->pixelFormat || format < 1 || format > g_fake.offeredFormat || !descriptor) return FALSE;
    record->pixelFormat = format;
    record->format = *descriptor;
    // WindowOfDc found a record through this same lookup, so window is not null here. The format
    // goes into both the fake's record and the window's own dc.
    PlatformWindow* window = PlatformWindowOfDc(deviceContext);
    window->dc.pixelFormat = format;
    window->dc.format = *descriptor;
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    FakeRecord("wglCreateContext(" + FakeHex((uintptr_t)deviceContext) + ")");
    if (FakeRefuses("wglCreateContext")) return nullptr;
    FakeWindow* record = WindowOfDc(deviceContext);
    if (!record || !record->pixelFormat) return nullptr;
    // Handles count up from 0x3001. Deleted records stay in the vector, so no handle is given out
    // twice before a reset.
    HGLRC context = (HGLRC)(uintptr_t)(0x3000 + g_fake.contexts.size() + 1);
    g_fake.contexts.push_back(FakeContext{context, deviceContext, true});
    return context;
}

BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC context) {
    FakeRecord("wglMakeCurrent(" + FakeHex((uintptr_t)deviceContext) + ", " + FakeHex((uintptr_t)context) + ")");
    if (FakeRefuses("wglMakeCurrent")) return FALSE;
    // Releasing the current context does not look at the device context, so it works even when the
    // window is gone.
    if (!context) {
        g_fake.currentContext = nullptr;
        return TRUE;
    }
    FakeWindow* record = WindowOfDc(deviceContext);
    if (!FindContext(context) || !record || !record->pixelFormat) return FALSE;
    g_fake.currentContext = context;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    FakeRecord("wglDeleteContext(" + FakeHex((uintptr_t)context) + ")");
    if (FakeRefuses("wglDeleteContext")) return FALSE;
    FakeContext* record = FindContext(context);
    if (!record) return FALSE;
    // The record is marked, not erased: FindContext skips it from now on, so a second delete of
    // this handle fails.
    record->alive = false;
    // Deleting the current context leaves none current.
    if (g_fake.currentContext == context) g_fake.currentContext = nullptr;
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC deviceContext) {
    FakeRecord("SwapBuffers(" + FakeHex((uintptr_t)deviceContext) + ")");
    // Asked first because it raises callCount, which picks the script step below. The script runs
    // even when the swap fails.
    bool refused = FakeRefuses("SwapBuffers");
    FakeWindow* record = WindowOfDc(deviceContext);
    bool swapped = !refused && record && record->pixelFormat;
    if (swapped) g_fake.swapCount++;
    FakeRunScript("SwapBuffers", g_fake.callCount["SwapBuffers"]);
    return swapped;
}
