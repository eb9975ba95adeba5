// The frame-rate overlay in a real headless Mesa context: its digits are drawn in the corner, and the scene's
// GL state is as it was after it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32.h"  // before GL, whose header would define APIENTRY differently
#include "frames/headless/headless_gl.h"
#include "platform/gl.h"
#include "saver/rate_overlay.h"

namespace {

const int kWidth = 640;
const int kHeight = 480;

struct GlState {
    GLboolean texture, blend, depth;
    GLint blendSource, blendDestination, matrixMode, boundTexture, viewport[4];
    GLfloat colour[4], projection[16], modelView[16];
};

GlState ReadState() {
    GlState s;
    s.texture = glIsEnabled(GL_TEXTURE_2D);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
    glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView);
    return s;
}

// The number of lit pixels in a rectangle of the colour buffer, from the bottom left.
int LitIn(const std::vector<unsigned char>& rgba, int x0, int y0, int x1, int y1) {
    int lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &rgba[(size_t)(y * kWidth + x) * 4];
            if (p[0] > 128 && p[1] > 128) ++lit;
        }
    return lit;
}

class RateOverlayGl : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(OpenHeadlessGl(kWidth, kHeight), 0); }
    void TearDown() override { CloseHeadlessGl(); }
};

TEST_F(RateOverlayGl, DrawsTheDigitsInTheCornerAndRestoresTheScenesState) {
    // The scene's own state, as its set-up and a frame leave it.
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 640.0 / 480.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -10.0f);
    glColor4ub(200, 40, 90, 255);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const GlState before = ReadState();

    DrawRateOverlay(59, kWidth, kHeight);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const GlState after = ReadState();
    EXPECT_EQ(after.texture, before.texture);
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.depth, before.depth);
    EXPECT_EQ(after.blendSource, before.blendSource);
    EXPECT_EQ(after.blendDestination, before.blendDestination);
    EXPECT_EQ(after.matrixMode, before.matrixMode);
    EXPECT_EQ(after.boundTexture, before.boundTexture);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.viewport[i], before.viewport[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.colour[i], before.colour[i]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.projection[i], before.projection[i]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.modelView[i], before.modelView[i]);

    // "59 fps" at 3 pixels a unit: six cells of 24 pixels from x = 9, 30 pixels high from y = 9.
    std::vector<unsigned char> pixels = ReadHeadlessPixels();
    const int u = 3;
    int cells = 0;
    for (int cell = 0; cell < 6; ++cell) {
        int x0 = 3 * u + cell * 8 * u;
        if (LitIn(pixels, x0, 3 * u, x0 + 6 * u, 13 * u) > 0) ++cells;
    }
    EXPECT_EQ(cells, 5);  // the space is blank
    EXPECT_EQ(LitIn(pixels, 0, 20 * u, kWidth, kHeight), 0);
    // The 5 and the 9 differ in their bottom-left segment only.
    EXPECT_EQ(LitIn(pixels, 3 * u, 3 * u + u, 3 * u + u, 3 * u + 4 * u), 0);
    EXPECT_GT(LitIn(pixels, 3 * u, 3 * u + 6 * u, 3 * u + u, 3 * u + 9 * u), 0);
    glDeleteTextures(1, &texture);
}

}  // namespace
