// The GL 1.1 subset that the program calls, over WebGL: matrix modes, translate, rotate and
// gluPerspective as GL defines them, colour, 2D textures, blending, clearing, and display lists of
// textured triangle strips. Sprites are transformed to eye space here and gathered, so that every run of
// them with the same colour, texture and projection is one WebGL draw.
#include <math.h>
#include <string.h>

#include <vector>

#include "platform/gl.h"
#include "platform/web/web_platform.h"

// WebGL, through Emscripten's second names for its GL functions: the first names are ours here.
extern "C" {
void emscripten_glActiveTexture(GLenum texture);
void emscripten_glAttachShader(GLuint program, GLuint shader);
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const char* name);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glBlendFunc(GLenum sfactor, GLenum dfactor);
void emscripten_glBufferData(GLenum target, long size, const void* data, GLenum usage);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void emscripten_glClearDepthf(GLfloat depth);
void emscripten_glCompileShader(GLuint shader);
GLuint emscripten_glCreateProgram(void);
GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glDeleteProgram(GLuint program);
void emscripten_glDeleteShader(GLuint shader);
void emscripten_glDisable(GLenum cap);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void emscripten_glEnable(GLenum cap);
void emscripten_glEnableVertexAttribArray(GLuint index);
void emscripten_glGenBuffers(GLsizei n, GLuint* buffers);
void emscripten_glGenTextures(GLsizei n, GLuint* textures);
void emscripten_glGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, char* log);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint* value);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, char* log);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint* value);
GLint emscripten_glGetUniformLocation(GLuint program, const char* name);
void emscripten_glLinkProgram(GLuint program);
void emscripten_glPixelStorei(GLenum pname, GLint param);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const char* const* string, const GLint* length);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glUniform1i(GLint location, GLint v0);
void emscripten_glUniform1f(GLint location, GLfloat v0);
void emscripten_glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3);
void emscripten_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
void emscripten_glUseProgram(GLuint program);
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                      const void* pointer);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
}

enum {
    kWebArrayBuffer = 0x8892,
    kWebStreamDraw = 0x88E0,
    kWebFragmentShader = 0x8B30,
    kWebVertexShader = 0x8B31,
    kWebCompileStatus = 0x8B81,
    kWebLinkStatus = 0x8B82,
};

// Eye-space position and texture coordinate: five floats a vertex.
struct WebVertex {
    float x, y, z, s, t;
};

struct WebGl {
    GLenum matrixMode;
    float modelview[16];
    float projection[16];
    float colour[4];
    bool textured;
    GLuint texture;
    // Display lists by name (name 1 at index 0), each already as separate triangles in object space.
    std::vector<std::vector<WebVertex>> lists;
    GLuint compiling;  // the list being compiled, 0 when none
    GLenum primitive;  // the mode of glBegin, 0 outside glBegin/glEnd
    std::vector<WebVertex> primitiveVertices;
    float texCoord[2];
    std::vector<WebVertex> batch;  // eye space, waiting to be drawn
    GLuint program, buffer;
    GLint projectionAt, colourAt, texturedAt, textureAt;
};

static WebGl* g_webGl = nullptr;

// Enough sprites to hold the largest scenario in one draw per galaxy.
static const size_t kBatchVertices = 6 * 4096;

static const char* kVertexShader =
    "attribute vec3 position;\n"
    "attribute vec2 texCoord;\n"
    "uniform mat4 projection;\n"
    "varying vec2 coord;\n"
    "void main() {\n"
    "    coord = texCoord;\n"
    "    gl_Position = projection * vec4(position, 1.0);\n"
    "}\n";

// GL_MODULATE: the texel times the current colour; an RGB texture's alpha is 1.
static const char* kFragmentShader =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform sampler2D picture;\n"
    "uniform vec4 colour;\n"
    "uniform float textured;\n"
    "varying vec2 coord;\n"
    "void main() {\n"
    "    vec4 c = colour;\n"
    "    if (textured > 0.5) c *= texture2D(picture, coord);\n"
    "    gl_FragColor = c;\n"
    "}\n";

static void Identity(float* m) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// current = current * by, in single precision, each element summed in column order as GL's
// implementations do. Matrices are column-major: element (row i, column j) at [j * 4 + i].
static void MultiplyInto(float* current, const float* by) {
    float result[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result[j * 4 + i] = current[0 * 4 + i] * by[j * 4 + 0] + current[1 * 4 + i] * by[j * 4 + 1] +
                                current[2 * 4 + i] * by[j * 4 + 2] + current[3 * 4 + i] * by[j * 4 + 3];
    memcpy(current, result, sizeof result);
}

static float* CurrentMatrix() {
    if (!g_webGl) return nullptr;
    return g_webGl->matrixMode == GL_PROJECTION ? g_webGl->projection : g_webGl->modelview;
}

// A change of the projection changes what gathered sprites look like: they are drawn first.
static float* MatrixToChange() {
    if (!g_webGl) return nullptr;
    if (g_webGl->matrixMode == GL_PROJECTION) WebGlFlush();
    return CurrentMatrix();
}

// WebGL's log of a failed shader or program, for the page to show.
static char g_webGlFailure[512];

static GLuint CompileShader(GLenum type, const char* source) {
    GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint compiled = 0;
    emscripten_glGetShaderiv(shader, kWebCompileStatus, &compiled);
    if (compiled) return shader;
    emscripten_glGetShaderInfoLog(shader, sizeof g_webGlFailure, nullptr, g_webGlFailure);
    emscripten_glDeleteShader(shader);
    return 0;
}

const char* WebGlFailure() { return g_webGlFailure; }

// Needs the context current. Null when WebGL does not build the shaders: the context cannot draw.
WebGl* WebGlCreate() {
    g_webGlFailure[0] = 0;
    GLuint vertex = CompileShader(kWebVertexShader, kVertexShader);
    GLuint fragment = vertex ? CompileShader(kWebFragmentShader, kFragmentShader) : 0;
    if (!fragment) {
        if (vertex) emscripten_glDeleteShader(vertex);
        return nullptr;
    }
    GLuint program = emscripten_glCreateProgram();
    emscripten_glAttachShader(program, vertex);
    emscripten_glAttachShader(program, fragment);
    emscripten_glBindAttribLocation(program, 0, "position");
    emscripten_glBindAttribLocation(program, 1, "texCoord");
    emscripten_glLinkProgram(program);
    emscripten_glDeleteShader(vertex);
    emscripten_glDeleteShader(fragment);
    GLint linked = 0;
    emscripten_glGetProgramiv(program, kWebLinkStatus, &linked);
    if (!linked) {
        emscripten_glGetProgramInfoLog(program, sizeof g_webGlFailure, nullptr, g_webGlFailure);
        emscripten_glDeleteProgram(program);
        return nullptr;
    }
    WebGl* gl = new WebGl();
    gl->matrixMode = GL_MODELVIEW;
    Identity(gl->modelview);
    Identity(gl->projection);
    gl->colour[0] = gl->colour[1] = gl->colour[2] = gl->colour[3] = 1.0f;
    gl->batch.reserve(kBatchVertices);
    gl->program = program;
    gl->projectionAt = emscripten_glGetUniformLocation(gl->program, "projection");
    gl->colourAt = emscripten_glGetUniformLocation(gl->program, "colour");
    gl->texturedAt = emscripten_glGetUniformLocation(gl->program, "textured");
    gl->textureAt = emscripten_glGetUniformLocation(gl->program, "picture");
    emscripten_glGenBuffers(1, &gl->buffer);
    return gl;
}

// Its WebGL objects go with the context itself.
void WebGlDestroy(WebGl* gl) {
    if (g_webGl == gl) g_webGl = nullptr;
    delete gl;
}

void WebGlMakeCurrent(WebGl* gl) { g_webGl = gl; }

void WebGlFlush() {
    WebGl* gl = g_webGl;
    if (!gl || gl->batch.empty()) return;
    emscripten_glUseProgram(gl->program);
    emscripten_glBindBuffer(kWebArrayBuffer, gl->buffer);
    emscripten_glBufferData(kWebArrayBuffer, (long)(gl->batch.size() * sizeof(WebVertex)), gl->batch.data(),
                            kWebStreamDraw);
    emscripten_glEnableVertexAttribArray(0);
    emscripten_glEnableVertexAttribArray(1);
    emscripten_glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WebVertex), (const void*)0);
    emscripten_glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(WebVertex), (const void*)(3 * sizeof(float)));
    emscripten_glUniformMatrix4fv(gl->projectionAt, 1, GL_FALSE, gl->projection);
    emscripten_glUniform4f(gl->colourAt, gl->colour[0], gl->colour[1], gl->colour[2], gl->colour[3]);
    emscripten_glUniform1f(gl->texturedAt, gl->textured ? 1.0f : 0.0f);
    emscripten_glUniform1i(gl->textureAt, 0);
    emscripten_glDrawArrays(GL_TRIANGLES, 0, (GLsizei)gl->batch.size());
    gl->batch.clear();
}

// Object-space vertices through the model-view matrix into the batch.
static void Gather(const std::vector<WebVertex>& vertices) {
    WebGl* gl = g_webGl;
    const float* m = gl->modelview;
    for (const WebVertex& v : vertices) {
        if (gl->batch.size() >= kBatchVertices) WebGlFlush();
        WebVertex e;
        e.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
        e.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
        e.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
        e.s = v.s;
        e.t = v.t;
        gl->batch.push_back(e);
    }
}

void APIENTRY glMatrixMode(GLenum mode) {
    if (g_webGl && (mode == GL_MODELVIEW || mode == GL_PROJECTION)) g_webGl->matrixMode = mode;
}

void APIENTRY glLoadIdentity(void) {
    float* m = MatrixToChange();
    if (m) Identity(m);
}

void APIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    float* m = MatrixToChange();
    if (!m) return;
    float by[16];
    Identity(by);
    by[12] = x;
    by[13] = y;
    by[14] = z;
    MultiplyInto(m, by);
}

// The rotation of angle degrees about the unit vector along (x, y, z), worked in double and rounded once.
void APIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    float* m = MatrixToChange();
    if (!m) return;
    double ax = x, ay = y, az = z;
    double length = sqrt(ax * ax + ay * ay + az * az);
    if (length == 0.0) return;
    ax /= length;
    ay /= length;
    az /= length;
    double radians = (double)angle * M_PI / 180.0;
    double c = cos(radians), s = sin(radians), k = 1.0 - c;
    float by[16];
    Identity(by);
    by[0] = (float)(ax * ax * k + c);
    by[1] = (float)(ay * ax * k + az * s);
    by[2] = (float)(ax * az * k - ay * s);
    by[4] = (float)(ax * ay * k - az * s);
    by[5] = (float)(ay * ay * k + c);
    by[6] = (float)(ay * az * k + ax * s);
    by[8] = (float)(ax * az * k + ay * s);
    by[9] = (float)(ay * az * k - ax * s);
    by[10] = (float)(az * az * k + c);
    MultiplyInto(m, by);
}

// GLU's perspective: f = cot(fovy / 2), worked in double and multiplied in as floats.
void APIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    float* m = MatrixToChange();
    if (!m) return;
    double radians = fovy / 2.0 * M_PI / 180.0;
    double depth = zFar - zNear;
    double sine = sin(radians);
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return;
    double f = cos(radians) / sine;
    float by[16];
    memset(by, 0, sizeof by);
    by[0] = (float)(f / aspect);
    by[5] = (float)f;
    by[10] = (float)(-(zFar + zNear) / depth);
    by[11] = -1.0f;
    by[14] = (float)(-2.0 * zNear * zFar / depth);
    MultiplyInto(m, by);
}

void APIENTRY glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {
    WebGl* gl = g_webGl;
    if (!gl) return;
    float c[4] = {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
    if (memcmp(c, gl->colour, sizeof c) == 0) return;
    WebGlFlush();
    memcpy(gl->colour, c, sizeof c);
}

void APIENTRY glGenTextures(GLsizei n, GLuint* textures) {
    if (g_webGl) emscripten_glGenTextures(n, textures);
}

void APIENTRY glBindTexture(GLenum target, GLuint texture) {
    WebGl* gl = g_webGl;
    if (!gl) return;
    if (target == GL_TEXTURE_2D && texture == gl->texture) return;
    WebGlFlush();
    if (target == GL_TEXTURE_2D) gl->texture = texture;
    emscripten_glBindTexture(target, texture);
}

void APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    if (!g_webGl) return;
    WebGlFlush();
    emscripten_glTexParameteri(target, pname, param);
}

void APIENTRY glPixelStorei(GLenum pname, GLint param) {
    if (g_webGl) emscripten_glPixelStorei(pname, param);
}

// GL 1.1 names the internal format by its component count; WebGL wants it spelled as the format.
void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    if (!g_webGl) return;
    WebGlFlush();
    GLint internal = internalformat;
    if (internal == 1) internal = GL_LUMINANCE;
    if (internal == 2) internal = GL_LUMINANCE_ALPHA;
    if (internal == 3) internal = GL_RGB;
    if (internal == 4) internal = GL_RGBA;
    emscripten_glTexImage2D(target, level, internal, width, height, border, format, type, pixels);
}

void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (!g_webGl) return;
    WebGlFlush();
    emscripten_glViewport(x, y, width, height);
}

// GL_TEXTURE_2D is ours (a fragment shader decides); everything else is WebGL's.
void APIENTRY glEnable(GLenum cap) {
    if (!g_webGl) return;
    WebGlFlush();
    if (cap == GL_TEXTURE_2D)
        g_webGl->textured = true;
    else
        emscripten_glEnable(cap);
}

void APIENTRY glDisable(GLenum cap) {
    if (!g_webGl) return;
    WebGlFlush();
    if (cap == GL_TEXTURE_2D)
        g_webGl->textured = false;
    else
        emscripten_glDisable(cap);
}

// Smooth shading is the only kind a shader gives, and the sprites carry no colour per vertex anyway.
void APIENTRY glShadeModel(GLenum) {}

// WebGL always interpolates with perspective correction, the nicest there is.
void APIENTRY glHint(GLenum, GLenum) {}

void APIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    if (g_webGl) emscripten_glClearColor(red, green, blue, alpha);
}

void APIENTRY glClearDepth(GLclampd depth) {
    if (g_webGl) emscripten_glClearDepthf((GLfloat)depth);
}

void APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (!g_webGl) return;
    WebGlFlush();
    emscripten_glBlendFunc(sfactor, dfactor);
}

void APIENTRY glClear(GLbitfield mask) {
    if (!g_webGl) return;
    WebGlFlush();
    emscripten_glClear(mask);
}

GLuint APIENTRY glGenLists(GLsizei range) {
    WebGl* gl = g_webGl;
    if (!gl || range <= 0) return 0;
    GLuint first = (GLuint)gl->lists.size() + 1;
    gl->lists.resize(gl->lists.size() + (size_t)range);
    return first;
}

// Only GL_COMPILE: the program never draws while it compiles.
void APIENTRY glNewList(GLuint list, GLenum mode) {
    WebGl* gl = g_webGl;
    if (!gl || mode != GL_COMPILE || list == 0 || list > gl->lists.size() || gl->compiling) return;
    gl->compiling = list;
    gl->lists[list - 1].clear();
}

void APIENTRY glEndList(void) {
    if (g_webGl) g_webGl->compiling = 0;
}

void APIENTRY glBegin(GLenum mode) {
    WebGl* gl = g_webGl;
    if (!gl || gl->primitive) return;
    if (mode != GL_TRIANGLE_STRIP && mode != GL_QUADS && mode != GL_TRIANGLES) return;
    gl->primitive = mode;
    gl->primitiveVertices.clear();
}

void APIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
    if (!g_webGl) return;
    g_webGl->texCoord[0] = s;
    g_webGl->texCoord[1] = t;
}

void APIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    WebGl* gl = g_webGl;
    if (!gl || !gl->primitive) return;
    gl->primitiveVertices.push_back({x, y, z, gl->texCoord[0], gl->texCoord[1]});
}

// The primitive as separate triangles: a strip's triangle n is vertices n, n + 1, n + 2, and a quad is
// two triangles of its four corners.
void APIENTRY glEnd(void) {
    WebGl* gl = g_webGl;
    if (!gl || !gl->primitive) return;
    const std::vector<WebVertex>& v = gl->primitiveVertices;
    std::vector<WebVertex> triangles;
    if (gl->primitive == GL_TRIANGLE_STRIP) {
        for (size_t n = 0; n + 2 < v.size(); ++n) triangles.insert(triangles.end(), {v[n], v[n + 1], v[n + 2]});
    } else if (gl->primitive == GL_QUADS) {
        for (size_t n = 0; n + 3 < v.size(); n += 4)
            triangles.insert(triangles.end(), {v[n], v[n + 1], v[n + 2], v[n], v[n + 2], v[n + 3]});
    } else {
        triangles.assign(v.begin(), v.begin() + (long)(v.size() / 3 * 3));
    }
    gl->primitive = 0;
    if (gl->compiling) {
        std::vector<WebVertex>& list = gl->lists[gl->compiling - 1];
        list.insert(list.end(), triangles.begin(), triangles.end());
    } else {
        Gather(triangles);
    }
}

void APIENTRY glCallList(GLuint list) {
    WebGl* gl = g_webGl;
    if (!gl || list == 0 || list > gl->lists.size()) return;
    Gather(gl->lists[list - 1]);
}
