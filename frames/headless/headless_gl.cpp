// The headless OpenGL context: an EGL surfaceless display, a compatibility context and its offscreen buffer.
#include "frames/headless/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <stdio.h>

#include "platform/gl.h"

// Framebuffer-object and fence entry points, fetched at run time because GL 1.1 headers do not declare them.
typedef void (*HeadlessGenFn)(GLsizei, GLuint*);
typedef void (*HeadlessDeleteFn)(GLsizei, const GLuint*);
typedef void (*HeadlessBindFn)(GLenum, GLuint);
typedef void (*HeadlessStorageFn)(GLenum, GLenum, GLsizei, GLsizei);
typedef void (*HeadlessAttachFn)(GLenum, GLenum, GLenum, GLuint);
typedef GLenum (*HeadlessStatusFn)(GLenum);
typedef void* (*HeadlessFenceFn)(GLenum, GLbitfield);
typedef GLenum (*HeadlessWaitFn)(void*, GLbitfield, unsigned long long);
typedef void (*HeadlessDeleteSyncFn)(void*);

static const GLenum kFramebuffer = 0x8D40;              // GL_FRAMEBUFFER
static const GLenum kDrawFramebuffer = 0x8CA9;          // GL_DRAW_FRAMEBUFFER
static const GLenum kReadFramebuffer = 0x8CA8;          // GL_READ_FRAMEBUFFER
static const GLenum kRenderbuffer = 0x8D41;             // GL_RENDERBUFFER
static const GLenum kColorAttachment0 = 0x8CE0;         // GL_COLOR_ATTACHMENT0
static const GLenum kDepthAttachment = 0x8D00;          // GL_DEPTH_ATTACHMENT
static const GLenum kFramebufferComplete = 0x8CD5;      // GL_FRAMEBUFFER_COMPLETE
static const GLenum kDepthComponent24 = 0x81A6;         // GL_DEPTH_COMPONENT24
static const GLenum kBgra = 0x80E1;                     // GL_BGRA
static const GLenum kSyncGpuCommandsComplete = 0x9117;  // GL_SYNC_GPU_COMMANDS_COMPLETE
static const GLbitfield kSyncFlushCommands = 0x1;       // GL_SYNC_FLUSH_COMMANDS_BIT
static const GLenum kWaitFailed = 0x911D;               // GL_WAIT_FAILED

// HeadlessLoadCalls fills this table. The nine framebuffer and renderbuffer calls are required
// there; the three fence calls may stay null until OpenHeadlessRing insists on them.
struct HeadlessGlCalls {
    HeadlessGenFn genFramebuffers;
    HeadlessDeleteFn deleteFramebuffers;
    HeadlessBindFn bindFramebuffer;
    HeadlessGenFn genRenderbuffers;
    HeadlessDeleteFn deleteRenderbuffers;
    HeadlessBindFn bindRenderbuffer;
    HeadlessStorageFn renderbufferStorage;
    HeadlessAttachFn framebufferRenderbuffer;
    HeadlessStatusFn checkFramebufferStatus;
    HeadlessFenceFn fenceSync;
    HeadlessWaitFn clientWaitSync;
    HeadlessDeleteSyncFn deleteSync;
};

// One offscreen buffer to draw into: a pbuffer, or a framebuffer object with a colour and a depth
// renderbuffer; and the fence of the last frame drawn into it.
struct HeadlessBuffer {
    // A finished buffer has either this surface or the framebuffer below, and code tells the two
    // kinds apart by comparing this with EGL_NO_SURFACE. A zeroed struct therefore counts as
    // empty.
    EGLSurface surface;
    GLuint framebuffer;
    // Colour at index 0, depth at index 1.
    GLuint renderbuffers[2];
    // Null when no frame is pending. The buffer owns the fence: the wait, the next
    // EndHeadlessFrame or HeadlessFreeBuffer deletes it, whichever comes first.
    void* drawn;
};

// Doubles as the mark that anything is open: CloseHeadlessGl does nothing while this is
// EGL_NO_DISPLAY.
static EGLDisplay s_display = EGL_NO_DISPLAY;
static EGLContext s_context = EGL_NO_CONTEXT;
static EGLContext s_readerContext = EGL_NO_CONTEXT;
// Contexts that share objects share renderbuffers but not framebuffer objects, so the drawing
// context's framebuffer names mean nothing to the reader.
static GLuint s_readerFramebuffers[kHeadlessRingMax];  // the reader's own, on the ring's renderbuffers
static EGLSurface s_surface = EGL_NO_SURFACE;
// Null when no pbuffer config was found; OpenHeadlessReader then looks for a config again.
static EGLConfig s_config = nullptr;
static HeadlessGlCalls s_gl;
static HeadlessBuffer s_own;  // stands in for the default framebuffer when there is no pbuffer
static HeadlessBuffer s_ring[kHeadlessRingMax];
// How many entries of s_ring are complete. Every index from a caller is checked against it, and
// zero means there is no ring.
static int s_ringCount = 0;
static int s_ringDrawn = 0;  // the ring buffer drawn into
static int s_width = 0;
static int s_height = 0;

// Nonzero when the framebuffer calls were found. Missing fences do not fail it, since a context
// without a ring never uses them.
static int HeadlessLoadCalls() {
    s_gl.genFramebuffers = (HeadlessGenFn)eglGetProcAddress("glGenFramebuffers");
    s_gl.deleteFramebuffers = (HeadlessDeleteFn)eglGetProcAddress("glDeleteFramebuffers");
    s_gl.bindFramebuffer = (HeadlessBindFn)eglGetProcAddress("glBindFramebuffer");
    s_gl.genRenderbuffers = (HeadlessGenFn)eglGetProcAddress("glGenRenderbuffers");
    s_gl.deleteRenderbuffers = (HeadlessDeleteFn)eglGetProcAddress("glDeleteRenderbuffers");
    s_gl.bindRenderbuffer = (HeadlessBindFn)eglGetProcAddress("glBindRenderbuffer");
    s_gl.renderbufferStorage = (HeadlessStorageFn)eglGetProcAddress("glRenderbufferStorage");
    s_gl.framebufferRenderbuffer = (HeadlessAttachFn)eglGetProcAddress("glFramebufferRenderbuffer");
    s_gl.checkFramebufferStatus = (HeadlessStatusFn)eglGetProcAddress("glCheckFramebufferStatus");
    s_gl.fenceSync = (HeadlessFenceFn)eglGetProcAddress("glFenceSync");
    s_gl.clientWaitSync = (HeadlessWaitFn)eglGetProcAddress("glClientWaitSync");
    s_gl.deleteSync = (HeadlessDeleteSyncFn)eglGetProcAddress("glDeleteSync");
    return s_gl.genFramebuffers && s_gl.deleteFramebuffers && s_gl.bindFramebuffer && s_gl.genRenderbuffers &&
           s_gl.deleteRenderbuffers && s_gl.bindRenderbuffer && s_gl.renderbufferStorage &&
           s_gl.framebufferRenderbuffer && s_gl.checkFramebufferStatus;
}

static EGLDisplay HeadlessGetDisplay() {
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress(
        "eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) {
        fprintf(stderr, "headless GL: eglGetPlatformDisplayEXT is not available\n");
        return EGL_NO_DISPLAY;
    }
    // The surfaceless platform needs no X or Wayland server, which is what lets this run on a
    // machine with no screen.
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// EGL sorts deeper colour first, so the exact RGBA8 config is picked from the matches by hand.
static int HeadlessChooseConfig(EGLint surfaceType, EGLConfig* config) {
    // Pairs of a name and its value, kept as written.
    // clang-format off
    const EGLint attributes[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, surfaceType ? 16 : 0, EGL_NONE};
    // clang-format on
    EGLConfig matches[256];
    EGLint count = 0;
    // The sizes asked for are minimums and the surface type is a mask, so a surfaceType of 0
    // accepts any config. It also asks for no depth, because the depth then comes from a
    // renderbuffer.
    if (!eglChooseConfig(s_display, attributes, matches, 256, &count)) {
        return 0;
    }
    for (EGLint i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(s_display, matches[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(s_display, matches[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(s_display, matches[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(s_display, matches[i], EGL_ALPHA_SIZE, &alpha);
        // A config with 16 bits a channel also meets the minimum of 8, so equality is tested here.
        if (red == 8 && green == 8 && blue == 8 && alpha == 8) {
            *config = matches[i];
            return 1;
        }
    }
    // The caller's config is left as it was, so OpenHeadlessGl still has its null after a failed
    // search for a pbuffer config.
    return 0;
}

// Makes a complete framebuffer of the context's size and leaves it bound for drawing and reading.
static int HeadlessMakeBuffer(HeadlessBuffer* buffer) {
    // The names go straight into the buffer, so after a failure below HeadlessFreeBuffer can still
    // release them. This function does not clean up after itself; its callers do.
    s_gl.genFramebuffers(1, &buffer->framebuffer);
    s_gl.bindFramebuffer(kFramebuffer, buffer->framebuffer);
    s_gl.genRenderbuffers(2, buffer->renderbuffers);
    s_gl.bindRenderbuffer(kRenderbuffer, buffer->renderbuffers[0]);
    s_gl.renderbufferStorage(kRenderbuffer, GL_RGBA8, s_width, s_height);
    s_gl.framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, buffer->renderbuffers[0]);
    s_gl.bindRenderbuffer(kRenderbuffer, buffer->renderbuffers[1]);
    s_gl.renderbufferStorage(kRenderbuffer, kDepthComponent24, s_width, s_height);
    s_gl.framebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, buffer->renderbuffers[1]);
    s_gl.bindRenderbuffer(kRenderbuffer, 0);
    if (s_gl.checkFramebufferStatus(kFramebuffer) != kFramebufferComplete) {
        fprintf(stderr, "headless GL: the offscreen framebuffer is incomplete\n");
        return 0;
    }
    // The draw and read buffer choices are stored in the framebuffer object, so setting them once
    // here holds for every later bind.
    glDrawBuffer(kColorAttachment0);
    glReadBuffer(kColorAttachment0);
    return 1;
}

// Uses the config and size of the context's own pbuffer, so the same context can draw into it.
// Unlike HeadlessMakeBuffer it does not select the new buffer; DrawIntoHeadlessBuffer does that.
static int HeadlessMakePbuffer(HeadlessBuffer* buffer) {
    const EGLint attributes[] = {EGL_WIDTH, s_width, EGL_HEIGHT, s_height, EGL_NONE};
    buffer->surface = eglCreatePbufferSurface(s_display, s_config, attributes);
    if (buffer->surface == EGL_NO_SURFACE) {
        fprintf(stderr, "headless GL: cannot make another pbuffer (error 0x%x)\n", eglGetError());
        return 0;
    }
    return 1;
}

// Takes empty and half-made buffers too, since each part is released only if present, and zeroes
// the struct so that a second call does nothing. The GL deletions need the drawing context, or one
// sharing its objects, to be current.
static void HeadlessFreeBuffer(HeadlessBuffer* buffer) {
    if (buffer->drawn) {
        s_gl.deleteSync(buffer->drawn);
    }
    if (buffer->surface != EGL_NO_SURFACE) {
        // EGL puts off destroying a surface that is still current until it is released, so the
        // ring buffer being drawn into can be freed here as well.
        eglDestroySurface(s_display, buffer->surface);
    }
    if (buffer->framebuffer) {
        s_gl.deleteFramebuffers(1, &buffer->framebuffer);
        s_gl.deleteRenderbuffers(2, buffer->renderbuffers);
    }
    *buffer = HeadlessBuffer();
}

// Tries a pbuffer first and falls back to a framebuffer object. Once the display is initialised,
// each failure goes through CloseHeadlessGl, which copes with any stage reached so far.
int OpenHeadlessGl(int width, int height) {
    CloseHeadlessGl();
    if (width <= 0 || height <= 0) {
        fprintf(stderr, "headless GL: bad size %d x %d\n", width, height);
        return 0;
    }
    s_display = HeadlessGetDisplay();
    EGLint major = 0;
    EGLint minor = 0;
    if (s_display == EGL_NO_DISPLAY || !eglInitialize(s_display, &major, &minor)) {
        fprintf(stderr, "headless GL: no EGL surfaceless display (error 0x%x)\n", eglGetError());
        // Reset by hand, so that a later CloseHeadlessGl does not terminate a display that was
        // never initialised.
        s_display = EGL_NO_DISPLAY;
        return 0;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        fprintf(stderr, "headless GL: desktop OpenGL is not available through EGL\n");
        CloseHeadlessGl();
        return 0;
    }
    EGLConfig config = nullptr;
    int pbuffer = HeadlessChooseConfig(EGL_PBUFFER_BIT, &config);
    s_config = config;
    if (!pbuffer && !HeadlessChooseConfig(0, &config)) {
        fprintf(stderr, "headless GL: no RGBA8 OpenGL config\n");
        CloseHeadlessGl();
        return 0;
    }
    // A context with no version asked is the compatibility profile, where GL 1.1 and GLU work.
    s_context = eglCreateContext(s_display, config, EGL_NO_CONTEXT, nullptr);
    if (s_context == EGL_NO_CONTEXT) {
        fprintf(stderr, "headless GL: cannot create a context (error 0x%x)\n", eglGetError());
        CloseHeadlessGl();
        return 0;
    }
    if (pbuffer) {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        // The result is not tested here: if it is EGL_NO_SURFACE, the context is made current
        // without a surface and the framebuffer object below is used.
        s_surface = eglCreatePbufferSurface(s_display, config, attributes);
    } else {
        s_config = nullptr;
    }
    if (!eglMakeCurrent(s_display, s_surface, s_surface, s_context)) {
        fprintf(stderr, "headless GL: cannot make the context current (error 0x%x)\n", eglGetError());
        CloseHeadlessGl();
        return 0;
    }
    // Set before HeadlessMakeBuffer, which sizes its renderbuffers from these.
    s_width = width;
    s_height = height;
    // Without a pbuffer the context has no default framebuffer; one bound once stands in for it, and
    // GL 1.1 code never binds another, so every clear, draw and read goes there.
    if (s_surface == EGL_NO_SURFACE) {
        if (!HeadlessLoadCalls()) {
            fprintf(stderr, "headless GL: framebuffer objects are not available\n");
            CloseHeadlessGl();
            return 0;
        }
        if (!HeadlessMakeBuffer(&s_own)) {
            CloseHeadlessGl();
            return 0;
        }
    }
    // A context first made current without a surface starts with an empty viewport, so it is set
    // explicitly for both kinds.
    glViewport(0, 0, width, height);
    return 1;
}

// The order matters: GL objects go first, while the drawing context is still current on this
// thread, then the contexts and surfaces, and the display last. A reader context still current on
// another thread is only marked for destruction until that thread lets go of it.
void CloseHeadlessGl() {
    if (s_display == EGL_NO_DISPLAY) {
        return;
    }
    if (s_context != EGL_NO_CONTEXT) {
        for (int i = 0; i < s_ringCount; ++i) {
            HeadlessFreeBuffer(&s_ring[i]);
        }
        HeadlessFreeBuffer(&s_own);
    }
    s_ringCount = 0;
    eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s_readerContext != EGL_NO_CONTEXT) {
        eglDestroyContext(s_display, s_readerContext);
        s_readerContext = EGL_NO_CONTEXT;
    }
    if (s_surface != EGL_NO_SURFACE) {
        eglDestroySurface(s_display, s_surface);
        s_surface = EGL_NO_SURFACE;
    }
    if (s_context != EGL_NO_CONTEXT) {
        eglDestroyContext(s_display, s_context);
        s_context = EGL_NO_CONTEXT;
    }
    eglTerminate(s_display);
    s_display = EGL_NO_DISPLAY;
    s_width = 0;
    s_height = 0;
}

// Reads whatever buffer is current for reading, bottom row first, and gives an empty vector when
// no context is open.
std::vector<unsigned char> ReadHeadlessPixels() {
    std::vector<unsigned char> pixels;
    if (s_context == EGL_NO_CONTEXT) {
        return pixels;
    }
    glFinish();
    // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, too large for an int.
    pixels.resize((size_t)s_width * (size_t)s_height * 4);
    // Rows must be packed tightly to fit the vector. With an alignment of 8, a row 3 pixels wide
    // would take 16 bytes instead of 12 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s_width, s_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The ring is of the same kind as the context's own buffer: Mesa draws into a pbuffer upside down, as
// into a window, and an edge that falls between pixels can round the other way in a framebuffer
// object, so only buffers of one kind give the very same pixels.
int OpenHeadlessRing(int count) {
    // One ring at a time: a second is refused until CloseHeadlessGl resets the count.
    if (s_context == EGL_NO_CONTEXT || count < 1 || count > kHeadlessRingMax || s_ringCount) {
        fprintf(stderr, "headless GL: cannot make a ring of %d buffers here\n", count);
        return 0;
    }
    // Loaded here even if the context is open, because OpenHeadlessGl skips the loading when it
    // has a pbuffer.
    if (!HeadlessLoadCalls() || !s_gl.fenceSync || !s_gl.clientWaitSync || !s_gl.deleteSync) {
        fprintf(stderr, "headless GL: framebuffer objects or fences are not available\n");
        return 0;
    }
    // The global count is the loop index, so it covers only finished buffers. If the second of
    // three fails, it stays at 1: CloseHeadlessGl frees buffer 0, and the failed one, outside the
    // count, is freed here.
    for (s_ringCount = 0; s_ringCount < count; ++s_ringCount) {
        HeadlessBuffer* buffer = &s_ring[s_ringCount];
        if (!(s_surface != EGL_NO_SURFACE ? HeadlessMakePbuffer(buffer) : HeadlessMakeBuffer(buffer))) {
            HeadlessFreeBuffer(buffer);
            return 0;
        }
    }
    DrawIntoHeadlessBuffer(0);
    return 1;
}

void DrawIntoHeadlessBuffer(int index) {
    if (index < 0 || index >= s_ringCount) {
        return;
    }
    s_ringDrawn = index;
    HeadlessBuffer* buffer = &s_ring[index];
    if (buffer->surface != EGL_NO_SURFACE) {
        // Drawing and reading both move to this buffer, which also undoes the split that
        // ReadHeadlessBuffer leaves behind. The framebuffer bind below does the same by binding
        // both targets.
        eglMakeCurrent(s_display, buffer->surface, buffer->surface, s_context);
    } else {
        s_gl.bindFramebuffer(kFramebuffer, buffer->framebuffer);
    }
}

void EndHeadlessFrame(int index) {
    if (index < 0 || index >= s_ringCount) {
        return;
    }
    HeadlessBuffer* buffer = &s_ring[index];
    // A fence is still here when the previous frame in this buffer was never read.
    if (buffer->drawn) {
        s_gl.deleteSync(buffer->drawn);
    }
    buffer->drawn = s_gl.fenceSync(kSyncGpuCommandsComplete, 0);
    // The fence has to be sent to GL before another context can wait on it; the reader's own flush
    // would not push out this context's commands.
    glFlush();
}

// Waiting on the frame's own fence first: a read that has to wait makes the driver wait for
// everything queued, the frames drawn since included.
static int HeadlessWaitForFrame(HeadlessBuffer* buffer) {
    void* drawn = buffer->drawn;
    // Cleared before the wait, so the fence is deleted once and a second read of the same frame
    // goes straight to the pixels.
    buffer->drawn = nullptr;
    if (!drawn) {
        return 1;
    }
    // The longest timeout, 2^64 - 1 nanoseconds or about 584 years, is in effect no limit, so only
    // an outright failure is checked.
    GLenum waited = s_gl.clientWaitSync(drawn, kSyncFlushCommands, ~0ull);
    s_gl.deleteSync(drawn);
    if (waited == kWaitFailed) {
        fprintf(stderr, "headless GL: waiting for a frame failed\n");
        return 0;
    }
    return 1;
}

// BGRA is the buffer's own order in Mesa's software rasteriser: a plain copy.
static void HeadlessReadBgra(unsigned char* bgra) {
    // The caller's memory must hold width x height x 4 bytes; rows come bottom first, without
    // padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s_width, s_height, kBgra, GL_UNSIGNED_BYTE, bgra);
}

int ReadHeadlessBuffer(int index, unsigned char* bgra) {
    if (index < 0 || index >= s_ringCount) {
        return 0;
    }
    HeadlessBuffer* buffer = &s_ring[index];
    if (!HeadlessWaitForFrame(buffer)) {
        return 0;
    }
    // Only the read side moves. While buffer 2 is being drawn into, buffer 0 can be read and
    // drawing goes on in buffer 2 without another DrawIntoHeadlessBuffer.
    HeadlessBuffer* drawing = &s_ring[s_ringDrawn];
    if (buffer->surface != EGL_NO_SURFACE) {
        eglMakeCurrent(s_display, drawing->surface, buffer->surface, s_context);
    } else {
        s_gl.bindFramebuffer(kReadFramebuffer, buffer->framebuffer);
    }
    HeadlessReadBgra(bgra);
    return 1;
}

// Creates the reader's context without making it current; the first ReadHeadlessBufferOnReader
// does that on the thread that calls it.
int OpenHeadlessReader() {
    if (!s_ringCount || s_readerContext != EGL_NO_CONTEXT) {
        fprintf(stderr, "headless GL: a reader needs a ring and has none yet\n");
        return 0;
    }
    // Shared objects: the fences, and the renderbuffers of a ring of framebuffer objects.
    EGLConfig config = s_config;
    if (!config && !HeadlessChooseConfig(0, &config)) {
        fprintf(stderr, "headless GL: no RGBA8 OpenGL config for a reader\n");
        return 0;
    }
    s_readerContext = eglCreateContext(s_display, config, s_context, nullptr);
    if (s_readerContext == EGL_NO_CONTEXT) {
        fprintf(stderr, "headless GL: cannot create a reader context (error 0x%x)\n", eglGetError());
        return 0;
    }
    // Names left from an earlier reader went away with its context, so they are forgotten and made
    // anew.
    for (int i = 0; i < kHeadlessRingMax; ++i) {
        s_readerFramebuffers[i] = 0;
    }
    return 1;
}

// A pbuffer is current to one thread at a time, so the reader holds one only while it reads it.
int ReadHeadlessBufferOnReader(int index, unsigned char* bgra) {
    if (index < 0 || index >= s_ringCount || s_readerContext == EGL_NO_CONTEXT) {
        return 0;
    }
    HeadlessBuffer* buffer = &s_ring[index];
    EGLSurface surface = buffer->surface;
    // Fails while another thread still has this pbuffer current, so the drawing thread must have
    // moved on to another buffer first.
    if (!eglMakeCurrent(s_display, surface, surface, s_readerContext)) {
        fprintf(stderr, "headless GL: the reader cannot take its buffer (error 0x%x)\n", eglGetError());
        return 0;
    }
    // Made on first use, because the reader's context has to be current to own the framebuffer.
    // Only the colour is attached, as reading needs no depth.
    if (surface == EGL_NO_SURFACE && !s_readerFramebuffers[index]) {
        s_gl.genFramebuffers(1, &s_readerFramebuffers[index]);
        s_gl.bindFramebuffer(kFramebuffer, s_readerFramebuffers[index]);
        s_gl.framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, buffer->renderbuffers[0]);
        glReadBuffer(kColorAttachment0);
    }
    if (surface == EGL_NO_SURFACE) {
        s_gl.bindFramebuffer(kReadFramebuffer, s_readerFramebuffers[index]);
    }
    int ok = HeadlessWaitForFrame(buffer);
    if (ok) {
        HeadlessReadBgra(bgra);
    }
    // Gives the pbuffer back even after a failed wait, so the drawing thread can take it again.
    // The context itself stays current on this thread.
    if (surface != EGL_NO_SURFACE) {
        eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, s_readerContext);
    }
    return ok;
}

// For the reader's own thread, since the last call releases whatever context the calling thread
// has. The reader's context itself lives on until CloseHeadlessGl.
void LeaveHeadlessReader() {
    if (s_readerContext == EGL_NO_CONTEXT) {
        return;
    }
    // Framebuffer names belong to one context: deleting them under another could remove that one's
    // framebuffers of the same number.
    if (eglGetCurrentContext() == s_readerContext) {
        for (int i = 0; i < kHeadlessRingMax; ++i) {
            if (s_readerFramebuffers[i]) {
                s_gl.deleteFramebuffers(1, &s_readerFramebuffers[i]);
                s_readerFramebuffers[i] = 0;
            }
        }
    }
    eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Gives the renderer and version joined by a comma. A missing renderer becomes "unknown" and a
// missing version is left off.
std::string HeadlessRendererName() {
    typedef const GLubyte* (*GetStringFn)(GLenum);
    // GL_RENDERER and GL_VERSION.
    GetStringFn getString = (GetStringFn)eglGetProcAddress("glGetString");
    const GLubyte* name = getString ? getString(0x1F01) : nullptr;
    const GLubyte* version = getString ? getString(0x1F02) : nullptr;
    std::string text = name ? (const char*)name : "unknown";
    return version ? text + ", " + (const char*)version : text;
}
