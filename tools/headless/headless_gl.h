// A real OpenGL context with no display: Mesa through EGL surfaceless, drawing into an offscreen buffer.
#pragma once

#include <vector>

// Makes a context with a double-buffer-like colour buffer (RGBA 8 bits) and a depth buffer of
// width x height, and makes it current. Nonzero on success; prints the reason to stderr on failure.
int OpenHeadlessGl(int width, int height);

// Releases the context and everything it holds; safe to call when none is open.
void CloseHeadlessGl();

// Reads the colour buffer back after glFinish: width*height RGBA pixels, bottom row first.
std::vector<unsigned char> ReadHeadlessPixels();
