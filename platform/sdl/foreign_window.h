// What a program over the SDL stand-in does when another program's X window that it draws in is destroyed.
#pragma once

#include <stdint.h>

// Told once, on the stand-in's watching thread and never on the main thread, when another program's X window
// that the program draws in is destroyed (or is found gone as the watch begins), whatever the main thread is
// doing: it may be held for seconds in a GL call. A program may define it, as the screensaver hack does; the
// stand-in's own definition, for every other program, hands the news to the main thread, which destroys the
// windows made in it and tells their window procedures, as Windows does. A definition may touch no state of
// the main thread's: only atomics, and calls that are safe on any thread (_exit, write).
void ForeignWindowDestroyed(uintptr_t window);
