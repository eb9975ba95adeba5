// Draws the frame rate as seven-segment shapes in solid quads, under saved and restored GL state.
#include <stdio.h>

#include "platform/gl.h"
#include "saver/rate_overlay.h"

// Segments a to g as bits 0 to 6: a top, b top right, c bottom right, d bottom, e bottom left, f top left,
// g the middle.
static unsigned char SegmentsOf(char c) {
    static const unsigned char digits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    switch (c) {
    case '-': return 0x40;
    case 'f': return 0x71;
    case 'p': return 0x73;
    case 's': return 0x6D;
    }
    return 0;
}

static void Box(float x, float y, float w, float h) {
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
}

// One character cell, 6 units wide and 10 high, its bottom left corner at (x, y).
static void Character(char c, float x, float y, float u) {
    unsigned char s = SegmentsOf(c);
    const float w = 6 * u, h = 10 * u, half = 5 * u;
    if (s & 0x01) Box(x, y + h - u, w, u);
    if (s & 0x02) Box(x + w - u, y + half, u, half);
    if (s & 0x04) Box(x + w - u, y, u, half);
    if (s & 0x08) Box(x, y, w, u);
    if (s & 0x10) Box(x, y, u, half);
    if (s & 0x20) Box(x, y + half, u, half);
    if (s & 0x40) Box(x, y + half - u / 2, w, u);
}

void DrawRateOverlay(int32_t rate, int32_t width, int32_t height) {
    char text[24];
    if (rate < 0)
        snprintf(text, sizeof text, "-- fps");
    else
        snprintf(text, sizeof text, "%d fps", (int)rate);
    // Legible in a small preview and on a large screen alike.
    const float u = height >= 320 ? (float)(height / 160) : 1.0f;
    const float advance = 8 * u;
    int count = 0;
    while (text[count]) ++count;

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, (double)width, 0.0, (double)(height > 0 ? height : 1), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    glBegin(GL_QUADS);
    glColor3ub(0, 0, 0);
    Box(u, u, count * advance + 2 * u, 14 * u);
    glColor3ub(255, 255, 160);
    for (int i = 0; i < count; ++i) Character(text[i], 3 * u + i * advance, 3 * u, u);
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
