// The headless OpenGL context: an EGL surfaceless display, a compatibility context and its offscreen buffer.
#include "tools/headless/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <stdio.h>

#include "platform/gl.h"

// Framebuffer-object entry points, fetched at run time because GL 1.1 headers do not declare them.
typedef void (*HeadlessGenFn)(GLsizei, GLuint*);
typedef void (*HeadlessDeleteFn)(GLsizei, const GLuint*);
typedef void (*HeadlessBindFn)(GLenum, GLuint);
typedef void (*HeadlessStorageFn)(GLenum, GLenum, GLsizei, GLsizei);
typedef void (*HeadlessAttachFn)(GLenum, GLenum, GLenum, GLuint);
typedef GLenum (*HeadlessStatusFn)(GLenum);

static const GLenum kFramebuffer = 0x8D40;         // GL_FRAMEBUFFER
static const GLenum kRenderbuffer = 0x8D41;        // GL_RENDERBUFFER
static const GLenum kColorAttachment0 = 0x8CE0;    // GL_COLOR_ATTACHMENT0
static const GLenum kDepthAttachment = 0x8D00;     // GL_DEPTH_ATTACHMENT
static const GLenum kFramebufferComplete = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE
static const GLenum kDepthComponent24 = 0x81A6;    // GL_DEPTH_COMPONENT24

// An s_display other than EGL_NO_DISPLAY is what marks a context as open or partly open:
// CloseHeadlessGl returns at once without it and otherwise tears down whichever of the handles
// below are set.
static EGLDisplay s_display = EGL_NO_DISPLAY;
static EGLContext s_context = EGL_NO_CONTEXT;
static EGLSurface s_surface = EGL_NO_SURFACE;
// Stays 0 when a pbuffer serves as the drawing target, so nonzero also means there are
// renderbuffers to delete.
static GLuint s_framebuffer = 0;
static GLuint s_renderbuffers[2] = {0, 0};
static int s_width = 0;
static int s_height = 0;

static EGLDisplay HeadlessGetDisplay() {
    // An extension function has to be looked up at run time, and this one can be asked for before
    // any display exists.
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) {
        fprintf(stderr, "headless GL: eglGetPlatformDisplayEXT is not available\n");
        return EGL_NO_DISPLAY;
    }
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// EGL sorts deeper colour first, so the exact RGBA8 config is picked from the matches by hand.
static int HeadlessChooseConfig(EGLint surfaceType, EGLConfig* config) {
    // The sizes are minimums, not exact values. With surfaceType 0 the surface mask asks for
    // nothing, so configs without pbuffer support match too, and no depth is requested because the
    // framebuffer object brings its own 24-bit depth buffer.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, surfaceType ? 16 : 0, EGL_NONE};
    EGLConfig matches[256];
    EGLint count = 0;
    if (!eglChooseConfig(s_display, attributes, matches, 256, &count)) {
        return 0;
    }
    // A 16-bit-per-channel config also meets a minimum of 8 and sorts ahead of RGBA8 (64 colour
    // bits against 32), so taking matches[0] could give the wrong format. The first exact match
    // wins; config is left untouched when there is none.
    for (EGLint i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(s_display, matches[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(s_display, matches[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(s_display, matches[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(s_display, matches[i], EGL_ALPHA_SIZE, &alpha);
        if (red == 8 && green == 8 && blue == 8 && alpha == 8) {
            *config = matches[i];
            return 1;
        }
    }
    return 0;
}

// Without a pbuffer the context has no default framebuffer; an FBO bound once stands in for it, and
// GL 1.1 code never binds another, so every clear, draw and read goes there.
static int HeadlessMakeFramebuffer(int width, int height) {
    // The context must already be current here, since the calls below act on it.
    HeadlessGenFn genFramebuffers = (HeadlessGenFn)eglGetProcAddress("glGenFramebuffers");
    HeadlessBindFn bindFramebuffer = (HeadlessBindFn)eglGetProcAddress("glBindFramebuffer");
    HeadlessGenFn genRenderbuffers = (HeadlessGenFn)eglGetProcAddress("glGenRenderbuffers");
    HeadlessBindFn bindRenderbuffer = (HeadlessBindFn)eglGetProcAddress("glBindRenderbuffer");
    HeadlessStorageFn renderbufferStorage = (HeadlessStorageFn)eglGetProcAddress("glRenderbufferStorage");
    HeadlessAttachFn framebufferRenderbuffer =
        (HeadlessAttachFn)eglGetProcAddress("glFramebufferRenderbuffer");
    HeadlessStatusFn checkStatus = (HeadlessStatusFn)eglGetProcAddress("glCheckFramebufferStatus");
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer ||
        !renderbufferStorage || !framebufferRenderbuffer || !checkStatus) {
        fprintf(stderr, "headless GL: framebuffer objects are not available\n");
        return 0;
    }
    // The names go straight into the file's statics, so when a later step fails the caller's
    // CloseHeadlessGl can still delete them.
    genFramebuffers(1, &s_framebuffer);
    bindFramebuffer(kFramebuffer, s_framebuffer);
    genRenderbuffers(2, s_renderbuffers);
    bindRenderbuffer(kRenderbuffer, s_renderbuffers[0]);
    renderbufferStorage(kRenderbuffer, GL_RGBA8, width, height);
    framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, s_renderbuffers[0]);
    bindRenderbuffer(kRenderbuffer, s_renderbuffers[1]);
    renderbufferStorage(kRenderbuffer, kDepthComponent24, width, height);
    framebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, s_renderbuffers[1]);
    // Only the renderbuffer binding is dropped. The attachments persist, and the framebuffer stays
    // bound for all later drawing.
    bindRenderbuffer(kRenderbuffer, 0);
    if (checkStatus(kFramebuffer) != kFramebufferComplete) {
        fprintf(stderr, "headless GL: the offscreen framebuffer is incomplete\n");
        return 0;
    }
    // A framebuffer object has no front or back buffer, so drawing and reading name its colour
    // attachment instead.
    glDrawBuffer(kColorAttachment0);
    glReadBuffer(kColorAttachment0);
    return 1;
}

// Replaces any context already open. The steps depend on each other in order: display, API,
// config, context, surface, make current, then the framebuffer object if there is no surface. A
// failure after the display is initialised unwinds through CloseHeadlessGl, so no half-open state
// remains.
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
        // Resetting the handle by hand keeps a later CloseHeadlessGl from working on a display
        // that never initialised.
        s_display = EGL_NO_DISPLAY;
        return 0;
    }
    // Must come before eglCreateContext, which creates a context for the currently bound API;
    // EGL's default is OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        fprintf(stderr, "headless GL: desktop OpenGL is not available through EGL\n");
        CloseHeadlessGl();
        return 0;
    }
    EGLConfig config = nullptr;
    // The result is kept because it also decides whether a pbuffer is created below; the second
    // attempt accepts a config that has none.
    int pbuffer = HeadlessChooseConfig(EGL_PBUFFER_BIT, &config);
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
        s_surface = eglCreatePbufferSurface(s_display, config, attributes);
    }
    // If pbuffer creation failed, s_surface is EGL_NO_SURFACE, so this asks for a context without
    // a surface and, where the driver allows it, the framebuffer object below takes over.
    if (!eglMakeCurrent(s_display, s_surface, s_surface, s_context)) {
        fprintf(stderr, "headless GL: cannot make the context current (error 0x%x)\n", eglGetError());
        CloseHeadlessGl();
        return 0;
    }
    s_width = width;
    s_height = height;
    if (s_surface == EGL_NO_SURFACE && !HeadlessMakeFramebuffer(width, height)) {
        CloseHeadlessGl();
        return 0;
    }
    // A context first made current without a surface starts with an empty viewport, so nothing
    // would be drawn until it is set.
    glViewport(0, 0, width, height);
    return 1;
}

void CloseHeadlessGl() {
    if (s_display == EGL_NO_DISPLAY) {
        return;
    }
    // GL objects can be deleted only while their context is current, so this precedes the release
    // below.
    if (s_context != EGL_NO_CONTEXT && s_framebuffer) {
        HeadlessDeleteFn deleteFramebuffers = (HeadlessDeleteFn)eglGetProcAddress("glDeleteFramebuffers");
        HeadlessDeleteFn deleteRenderbuffers = (HeadlessDeleteFn)eglGetProcAddress("glDeleteRenderbuffers");
        if (deleteFramebuffers && deleteRenderbuffers) {
            deleteFramebuffers(1, &s_framebuffer);
            deleteRenderbuffers(2, s_renderbuffers);
        }
    }
    s_framebuffer = 0;
    s_renderbuffers[0] = s_renderbuffers[1] = 0;
    // A context or surface that is still current is not really destroyed until it is released,
    // hence the release before both destroy calls.
    eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s_surface != EGL_NO_SURFACE) {
        eglDestroySurface(s_display, s_surface);
        s_surface = EGL_NO_SURFACE;
    }
    if (s_context != EGL_NO_CONTEXT) {
        eglDestroyContext(s_display, s_context);
        s_context = EGL_NO_CONTEXT;
    }
    eglTerminate(s_display);
    // Makes a second call return early and lets OpenHeadlessGl start afresh.
    s_display = EGL_NO_DISPLAY;
    s_width = 0;
    s_height = 0;
}

std::vector<unsigned char> ReadHeadlessPixels() {
    std::vector<unsigned char> pixels;
    // With no context open the caller gets an empty vector, not a black picture.
    if (s_context == EGL_NO_CONTEXT) {
        return pixels;
    }
    glFinish();
    // Four bytes per pixel, so 640 x 480 takes 1,228,800 bytes; widening before multiplying keeps
    // the product out of int range limits.
    pixels.resize((size_t)s_width * (size_t)s_height * 4);
    // Rows must be packed without gaps to fit that size. Under an alignment of 8, for instance, a
    // 3-pixel row of 12 bytes would be padded to 16 and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s_width, s_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
