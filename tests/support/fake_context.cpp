// The fake's side of pixel formats, rendering contexts and buffer swaps: a record of each context, which one
// is current, and the swaps counted.
#include "platform/common/backend.h"
#include "platform/common/windows.h"
#include "tests/support/fake_win32.h"

// The fake's contexts are handles only, 0x3001 and on, never read through: nothing is left to free when a test
// ends with one alive.

static FakeContext* RecordOf(BackendContext* context) {
    for (FakeContext& record : g_fake.contexts)
        if (record.alive && record.handle == (HGLRC)context) return &record;
    return nullptr;
}

bool BackendSetPixelFormat(PlatformWindow* window, const PIXELFORMATDESCRIPTOR& format) {
    FakeWindow* record = FakeFindWindow(window->handle);
    if (record) {
        record->pixelFormat = g_fake.offeredFormat;
        record->format = format;
    }
    return true;
}

BackendContext* BackendCreateContext(PlatformWindow* window) {
    BackendContext* context = (BackendContext*)(uintptr_t)(0x3000 + g_fake.contexts.size() + 1);
    g_fake.contexts.push_back(FakeContext{(HGLRC)context, (HDC)&window->dc, true});
    return context;
}

bool BackendMakeCurrent(PlatformWindow*, BackendContext* context) {
    g_fake.currentContext = (HGLRC)context;
    return true;
}

void BackendDeleteContext(BackendContext* context) {
    if (FakeContext* record = RecordOf(context)) record->alive = false;
}

bool BackendSwapBuffers(PlatformWindow* window) {
    if (window) g_fake.swapCount++;
    FakeRunScript("SwapBuffers", g_fake.callCount["SwapBuffers"]);
    return window != nullptr;
}
