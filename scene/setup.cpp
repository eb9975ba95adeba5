// Readies a new GL context: the star texture, the sprite list, the fixed state and the projection.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"

const float g_starHalfSize = 0.03f;

RgbImage* LoadBitmapIfPresent(const char* name) {
    if (!name) return NULL;
    // A missing file is not the loader's business: no message, just no picture.
    struct stat status;
    if (stat(name, &status) != 0) return NULL;
    // Opening a pipe or a device to see whether it opens could wait for ever: whatever is there but is no
    // regular file goes straight to the loader, which refuses it with its message.
    if ((status.st_mode & S_IFMT) != S_IFREG) return LoadDibFile(name);
    FILE* file = fopen(name, "r");
    if (!file) return NULL;
    fclose(file);
    return LoadDibFile(name);
}

int LoadStarTexture() {
    RgbImage* image = LoadBitmapIfPresent("Data/Star.bmp");
    if (!image) return 0;

    glGenTextures(1, &g_starTexture);
    glBindTexture(GL_TEXTURE_2D, g_starTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Packed rows of a width that is not a multiple of 4 are not 4-byte aligned; such a picture is read
    // with byte alignment and the default comes back at once, so the usual upload is left as it is.
    int packedRows = image->width % 4 != 0;
    if (packedRows) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image->width, image->height, 0, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
    if (packedRows) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    if (image->pixels) free(image->pixels);
    free(image);
    return 1;
}

void ResizeScene(int32_t width, int32_t height) { ResizeScenePart(0, 0, width, height); }

void ResizeScenePart(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (height == 0) height = 1;
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane at the float nearest 0.1, widened: the depth range every picture has been drawn with.
    gluPerspective(45.0, (double)width / (double)height, (double)0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int SetupScene() {
    if (!LoadStarTexture()) return 0;
    SeedRandom((uint32_t)time(NULL));

    g_starList = glGenLists(1);
    const float h = g_starHalfSize;
    // The picture's first (bottom) row runs along y = -h, each row's first pixel at x = -h.
    glNewList(g_starList, GL_COMPILE);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(h, h, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-h, h, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(h, -h, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-h, -h, 0.0f);
    glEnd();
    glEndList();

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);

    CreateGalaxySim();
    return 1;
}
