// A real OpenGL context with no display: Mesa through EGL surfaceless, drawing into an offscreen buffer.
#pragma once

#include <string>
#include <vector>

// Makes a context with a double-buffer-like colour buffer (RGBA 8 bits) and a depth buffer of
// width x height, and makes it current. Nonzero on success; prints the reason to stderr on failure.
int OpenHeadlessGl(int width, int height);

// Releases the context and everything it holds; safe to call when none is open.
void CloseHeadlessGl();

// Reads the colour buffer back after glFinish: width*height RGBA pixels, bottom row first.
std::vector<unsigned char> ReadHeadlessPixels();

// A ring of offscreen framebuffers drawn into in turn, so that a frame is read back while later ones
// are drawn: a frame read at once would wait for the rasteriser every time.
enum { kHeadlessRingMax = 8 };

// Makes `count` framebuffers of the context's size, colour RGBA 8 bits and depth, and draws into
// the first. Nonzero on success; prints the reason to stderr on failure.
int OpenHeadlessRing(int count);

// Makes framebuffer `index` of the ring the one drawn into.
void DrawIntoHeadlessBuffer(int index);

// Ends the frame drawn into framebuffer `index`: sends it to the rasteriser and fences it.
void EndHeadlessFrame(int index);

// Waits for the frame in framebuffer `index`, then copies it out as width*height BGRA pixels,
// bottom row first. Nonzero on success.
int ReadHeadlessBuffer(int index, unsigned char* bgra);

// Reading back on a thread of its own, beside the drawing: a second context sharing the first's
// objects. OpenHeadlessReader is called where the ring was made, after it; the other two on the
// one thread that reads. A buffer handed to the reader after its EndHeadlessFrame is drawn into
// again only once ReadHeadlessBufferOnReader has returned for it.
int OpenHeadlessReader();
int ReadHeadlessBufferOnReader(int index, unsigned char* bgra);
// Releases the reader's context from its thread; CloseHeadlessGl then deletes it.
void LeaveHeadlessReader();

// The renderer and GL version of the current context, as GL names them.
std::string HeadlessRendererName();
