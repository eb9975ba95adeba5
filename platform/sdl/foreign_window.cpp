// The stand-in's own answer to the destruction of another program's window, for programs that give none.
// Alone in its file: a static library's member is linked only when nothing else defines its symbol.
#include "platform/sdl/foreign_window.h"

#include "platform/sdl/sdl_platform.h"

void ForeignWindowDestroyed(uintptr_t window) { SdlHandOverGoneWindow(window); }
