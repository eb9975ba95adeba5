// The GL calls of the frame step, doing nothing: the probe needs the simulation, not the pictures.
// On Windows the build defines _GDI32_, so that these are ordinary functions and not imports of opengl32.
#include "platform/gl.h"

void APIENTRY glClear(GLbitfield) {}
void APIENTRY glBindTexture(GLenum, GLuint) {}
void APIENTRY glColor4ub(GLubyte, GLubyte, GLubyte, GLubyte) {}
void APIENTRY glLoadIdentity() {}
void APIENTRY glTranslatef(GLfloat, GLfloat, GLfloat) {}
void APIENTRY glRotatef(GLfloat, GLfloat, GLfloat, GLfloat) {}
void APIENTRY glCallList(GLuint) {}
