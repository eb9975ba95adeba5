// The recording GL: each entry point appends its name and arguments; names are handed out from 1.
#include "tests/support/recording_gl.h"

#include <initializer_list>
#include <sstream>

#include "platform/gl.h"

// Stands in for GL with functions that draw nothing: each appends its name and arguments to
// g_glCalls through Record, except glTexImage2D, which builds its entry itself because it copies
// pixels too. With g_glRecording off nothing is appended, yet texture names, list names and the
// unpack alignment still advance, so they are right when recording resumes.
std::vector<GlCall> g_glCalls;
bool g_glRecording = true;

static GLuint s_nextTexture = 1;
static GLuint s_nextList = 1;
static GLint s_unpackAlignment = 4;

// Leaves g_glRecording as it is, so a test that turned recording off has to turn it on again
// itself.
void ResetRecordingGl() {
    g_glCalls.clear();
    s_nextTexture = 1;
    s_nextList = 1;
    s_unpackAlignment = 4;
}

std::string DescribeGlCall(const GlCall& call) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart, so different arguments do not print
    // alike: 0.1f shows as 0.10000000149011612.
    out.precision(17);
    out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
    out << ")";
    return out.str();
}

static void Record(const char* name, std::initializer_list<double> args) {
    if (!g_glRecording) return;
    g_glCalls.push_back(GlCall{name, std::vector<double>(args), {}});
}

extern "C" {

// Integer arguments need the explicit double, since a braced list rejects narrowing from an
// integer variable; GLfloat widens without it.
void APIENTRY glClear(GLbitfield mask) { Record("glClear", {double(mask)}); }
void APIENTRY glBindTexture(GLenum target, GLuint texture) {
    Record("glBindTexture", {double(target), double(texture)});
}
void APIENTRY glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    Record("glColor4ub", {double(r), double(g), double(b), double(a)});
}
void APIENTRY glLoadIdentity(void) { Record("glLoadIdentity", {}); }
void APIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) { Record("glTranslatef", {x, y, z}); }
void APIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { Record("glRotatef", {angle, x, y, z}); }
void APIENTRY glCallList(GLuint list) { Record("glCallList", {double(list)}); }

void APIENTRY glGenTextures(GLsizei n, GLuint* textures) {
    Record("glGenTextures", {double(n)});
    // Names run on across calls: after a request for 3, the next texture is 4. A count of zero or
    // less writes nothing.
    for (GLsizei i = 0; i < n; ++i) textures[i] = s_nextTexture++;
}
void APIENTRY glTexParameteri(GLenum target, GLenum name, GLint value) {
    Record("glTexParameteri", {double(target), double(name), double(value)});
}
void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    // Record is bypassed here, so its check is repeated, and before the copy, so that no pixels
    // are read while recording is off.
    if (!g_glRecording) return;
    GlCall call{"glTexImage2D",
                {double(target), double(level), double(internalFormat), double(width), double(height), double(border),
                 double(format), double(type)},
                {}};
    // Null pixels are legal in GL and only reserve storage. Formats other than GL_RGB bytes are
    // recorded with empty data, as the size below holds for three bytes a pixel.
    if (pixels && width > 0 && height > 0 && format == GL_RGB && type == GL_UNSIGNED_BYTE) {
        // Rows as the current unpack alignment (4 by default) reads them.
        size_t align = size_t(s_unpackAlignment);
        // Rounds a row up to the alignment: a width of 5 is 15 bytes, which becomes 16 at
        // alignment 4 and stays 15 at alignment 1.
        size_t row = (size_t(width) * 3 + align - 1) / align * align;
        // The last row counts without padding, which the caller need not supply. For 5 by 2 at
        // alignment 4 that is 16 + 15 = 31 bytes; copying 32 could read past the buffer.
        size_t size = row * size_t(height - 1) + size_t(width) * 3;
        const unsigned char* bytes = static_cast<const unsigned char*>(pixels);
        call.data.assign(bytes, bytes + size);
    }
    // GlCall's operator== ignores data, so a test that cares about the pixels must compare them
    // itself.
    g_glCalls.push_back(call);
}
void APIENTRY glPixelStorei(GLenum name, GLint value) {
    Record("glPixelStorei", {double(name), double(value)});
    // Other values are recorded but not kept; a zero would make the row rounding in glTexImage2D
    // divide by zero.
    if (name == GL_UNPACK_ALIGNMENT && (value == 1 || value == 2 || value == 4 || value == 8))
        s_unpackAlignment = value;
}

void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Record("glViewport", {double(x), double(y), double(width), double(height)});
}
void APIENTRY glMatrixMode(GLenum mode) { Record("glMatrixMode", {double(mode)}); }
void APIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    Record("gluPerspective", {fovy, aspect, zNear, zFar});
}

GLuint APIENTRY glGenLists(GLsizei range) {
    Record("glGenLists", {double(range)});
    GLuint first = s_nextList;
    // Reserves consecutive names: from 1, a range of 3 returns 1 and leaves 4 for the next call.
    s_nextList += GLuint(range);
    return first;
}
void APIENTRY glNewList(GLuint list, GLenum mode) { Record("glNewList", {double(list), double(mode)}); }
void APIENTRY glEndList(void) { Record("glEndList", {}); }
// Pairing is not checked: a glEnd without a glBegin is recorded like any other call.
void APIENTRY glBegin(GLenum mode) { Record("glBegin", {double(mode)}); }
void APIENTRY glEnd(void) { Record("glEnd", {}); }
void APIENTRY glTexCoord2f(GLfloat s, GLfloat t) { Record("glTexCoord2f", {s, t}); }
void APIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", {x, y, z}); }
// The saver's frame-rate overlay.
void APIENTRY glVertex2f(GLfloat x, GLfloat y) { Record("glVertex2f", {x, y}); }
void APIENTRY glColor3ub(GLubyte r, GLubyte g, GLubyte b) { Record("glColor3ub", {double(r), double(g), double(b)}); }
void APIENTRY glPushAttrib(GLbitfield mask) { Record("glPushAttrib", {double(mask)}); }
void APIENTRY glPopAttrib(void) { Record("glPopAttrib", {}); }
void APIENTRY glPushMatrix(void) { Record("glPushMatrix", {}); }
void APIENTRY glPopMatrix(void) { Record("glPopMatrix", {}); }
void APIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    Record("glOrtho", {left, right, bottom, top, zNear, zFar});
}

// Constants are kept as numbers, so GL_TEXTURE_2D reads as glEnable(3553). No on or off state is
// held; a test has to work it out from the order of calls.
void APIENTRY glEnable(GLenum cap) { Record("glEnable", {double(cap)}); }
void APIENTRY glDisable(GLenum cap) { Record("glDisable", {double(cap)}); }
void APIENTRY glShadeModel(GLenum mode) { Record("glShadeModel", {double(mode)}); }
void APIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { Record("glClearColor", {r, g, b, a}); }
void APIENTRY glClearDepth(GLclampd depth) { Record("glClearDepth", {depth}); }
void APIENTRY glHint(GLenum target, GLenum mode) { Record("glHint", {double(target), double(mode)}); }
void APIENTRY glBlendFunc(GLenum source, GLenum destination) {
    Record("glBlendFunc", {double(source), double(destination)});
}
void APIENTRY glFinish(void) { Record("glFinish", {}); }
void APIENTRY glFlush(void) { Record("glFlush", {}); }
}
