// Tests of the headless context: it draws GL 1.1 code into a buffer that reads back as drawn.
#include <gtest/gtest.h>

#include <string.h>

#include <thread>

#include "platform/gl.h"
#include "frames/headless/headless_gl.h"

namespace {

struct HeadlessGl : ::testing::Test {
    // Runs after a failed ASSERT too, so no context is left open for the next test.
    void TearDown() override { CloseHeadlessGl(); }
};

// Four bytes a pixel, rows from the bottom up: at width 37, pixel (2, 1) starts at byte (37 + 2) *
// 4 = 156.
const unsigned char* PixelAt(const std::vector<unsigned char>& pixels, int width, int x, int y) {
    return &pixels[((size_t)y * width + x) * 4];
}

// Draws in the current colour and matrices. The corners go in zigzag order, as a strip needs:
// going round the edge instead would leave part of the rectangle uncovered.
void Quad(float x0, float y0, float x1, float y1, float z) {
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x0, y1, z);
    glVertex3f(x1, y1, z);
    glEnd();
}

TEST_F(HeadlessGl, ClearReadsBackEveryPixelAtTheAskedSize) {
    const int width = 37, height = 23;
    ASSERT_TRUE(OpenHeadlessGl(width, height));
    const GLenum channels[] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS};
    for (GLenum channel : channels) {
        GLint bits = 0;
        glGetIntegerv(channel, &bits);
        EXPECT_EQ(bits, 8) << channel;
    }
    // These are whole steps of an 8-bit channel (0.2 * 255 = 51, then 102 and 153), so the exact
    // comparison below does not hang on rounding.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<unsigned char> pixels = ReadHeadlessPixels();
    ASSERT_EQ(pixels.size(), (size_t)width * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = PixelAt(pixels, width, x, y);
            ASSERT_EQ(p[0], 51) << x << "," << y;
            ASSERT_EQ(p[1], 102) << x << "," << y;
            ASSERT_EQ(p[2], 153) << x << "," << y;
            ASSERT_EQ(p[3], 255) << x << "," << y;
        }
    }
}

TEST_F(HeadlessGl, IsACompatibilityContextWhereDisplayListsAndGluDraw) {
    ASSERT_TRUE(OpenHeadlessGl(64, 32));
    const char* version = (const char*)glGetString(GL_VERSION);
    ASSERT_NE(version, nullptr);
    // A core profile would lack glBegin, the matrix stack and display lists, which the rest of
    // this test uses.
    EXPECT_NE(strstr(version, "Compatibility"), nullptr) << version;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 64, 0, 32);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // One unit is one pixel under this projection, so the quad covers rows 0 to 15 of 32.
    // GL_COMPILE only records it, and as the list sets no colour, it takes the red set before
    // glCallList.
    Quad(0, 0, 64, 16, 0);
    glEndList();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 0, 0);
    glCallList(list);
    std::vector<unsigned char> pixels = ReadHeadlessPixels();
    // The bottom half is drawn and comes first in the read-back rows.
    EXPECT_EQ(PixelAt(pixels, 64, 10, 2)[0], 255);
    EXPECT_EQ(PixelAt(pixels, 64, 10, 29)[0], 0);
}

TEST_F(HeadlessGl, HasADepthBufferWhereTheNearerQuadWinsWhicheverComesLast) {
    ASSERT_TRUE(OpenHeadlessGl(16, 16));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3ub(0, 255, 0);
    // With the matrices left at identity, z -0.5 becomes depth 0.25 and z 0.5 becomes 0.75. The
    // blue quad comes second and fails GL_LESS; without a depth test it would cover the green.
    Quad(-1, -1, 1, 1, -0.5f);
    glColor3ub(0, 0, 255);
    Quad(-1, -1, 1, 1, 0.5f);
    std::vector<unsigned char> pixels = ReadHeadlessPixels();
    EXPECT_EQ(PixelAt(pixels, 16, 8, 8)[1], 255);
    EXPECT_EQ(PixelAt(pixels, 16, 8, 8)[2], 0);
}

TEST_F(HeadlessGl, OpensAgainAfterClosingAndReadsNothingWhileClosed) {
    ASSERT_TRUE(OpenHeadlessGl(8, 8));
    CloseHeadlessGl();
    EXPECT_TRUE(ReadHeadlessPixels().empty());
    // Closing twice must do no harm: TearDown also closes after tests that have closed already.
    CloseHeadlessGl();
    // The new size differs from the first, so a size kept from before would give 256 bytes instead
    // of 32.
    ASSERT_TRUE(OpenHeadlessGl(4, 2));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels = ReadHeadlessPixels();
    ASSERT_EQ(pixels.size(), 4u * 2 * 4);
    EXPECT_EQ(pixels[0], 255);
}

TEST(HeadlessGlSize, RefusesAnEmptyBuffer) {
    EXPECT_FALSE(OpenHeadlessGl(0, 10));
    EXPECT_FALSE(OpenHeadlessGl(10, -1));
}

// Slanted edges through many pixels, off their centres, in several colours.
void DrawFan() {
    // Sets both matrices and clears first, so the picture depends on nothing drawn earlier and two
    // fans can be compared byte for byte.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 24; ++i) {
        float a = (float)i / 24.0f;
        // At the last step, i = 23, red is 224 and green 85, so neither wraps in a GLubyte.
        glColor3ub((GLubyte)(40 + 8 * i), (GLubyte)(200 - 5 * i), 90);
        glVertex2f(0.503f, 0.497f);
        glVertex2f(0.013f + a * 0.97f, 0.031f);
        glVertex2f(0.011f + a * 0.93f, 0.987f - a * 0.3f);
    }
    glEnd();
}

TEST_F(HeadlessGl, RingBuffersKeepTheirOwnFramesInTheContextsOwnPixels) {
    const int width = 61, height = 47;
    ASSERT_TRUE(OpenHeadlessGl(width, height));
    DrawFan();
    // The reference for the ring: the same fan as the context's own buffer rasterises it, taken
    // before the ring is opened.
    std::vector<unsigned char> own = ReadHeadlessPixels();
    ASSERT_TRUE(OpenHeadlessRing(3));
    for (int i = 0; i < 3; ++i) {
        DrawIntoHeadlessBuffer(i);
        // Only the middle buffer gets the fan. Its neighbours get plain colours with red 0 and
        // 102, so a frame that lands in the wrong buffer shows.
        if (i == 1) {
            DrawFan();
        } else {
            glClearColor(0.2f * (float)i, 0.4f, 0.6f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        EndHeadlessFrame(i);
    }
    std::vector<unsigned char> bgra((size_t)width * height * 4);
    // Read after all three are drawn and out of drawing order, so each buffer must have kept its
    // own frame.
    for (int i : {2, 0, 1}) {
        ASSERT_TRUE(ReadHeadlessBuffer(i, bgra.data())) << i;
        for (size_t p = 0; p < bgra.size(); p += 4) {
            // Blue, green, red, alpha: the fan as the context's own buffer has it, or the clear colour.
            const unsigned char expected[4] = {i == 1 ? own[p + 2] : (unsigned char)153,
                                               i == 1 ? own[p + 1] : (unsigned char)102,
                                               i == 1 ? own[p] : (unsigned char)(i == 2 ? 102 : 0), 255};
            ASSERT_EQ(memcmp(&bgra[p], expected, 4), 0) << "buffer " << i << " pixel " << p / 4;
        }
    }
    // The ring has buffers 0 to 2, so 3 is the first index to be refused.
    EXPECT_FALSE(ReadHeadlessBuffer(3, bgra.data()));
}

// The reader's thread takes each buffer once the drawing has moved on from it, and gives it back.
TEST_F(HeadlessGl, ReaderOnAnotherThreadReadsEachFrameWhileTheNextIsDrawn) {
    const int width = 16, height = 8;
    ASSERT_TRUE(OpenHeadlessGl(width, height));
    ASSERT_TRUE(OpenHeadlessRing(2));
    ASSERT_TRUE(OpenHeadlessReader());
    std::vector<unsigned char> bgra((size_t)width * height * 4);
    for (int frame = 0; frame < 6; ++frame) {
        int buffer = frame % 2;
        DrawIntoHeadlessBuffer(buffer);
        // Red rises by 51 a frame, from 0 to 255 at frame 5. A buffer still holding its previous
        // frame, two back, would be off by 102.
        glClearColor((float)frame * 0.2f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EndHeadlessFrame(buffer);
        // The drawing must move to the other buffer before the thread starts, or the grey clear
        // below would go into the one being read.
        DrawIntoHeadlessBuffer(1 - buffer);
        int read = 0;
        std::thread reader([&] {
            read = ReadHeadlessBufferOnReader(buffer, bgra.data());
            // Every frame starts a new thread, so each one leaves the reader itself before it
            // ends, and the next can take it up.
            LeaveHeadlessReader();
        });
        // Grey, drawn while the reader may be at work: if it reached the buffer being read, blue
        // would be about 128 instead of 255.
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Both read and bgra are written by the thread without a lock, so they may be looked at
        // only after the join.
        reader.join();
        ASSERT_TRUE(read) << frame;
        const unsigned char expected[4] = {255, 0, (unsigned char)(51 * frame), 255};
        EXPECT_EQ(memcmp(&bgra[0], expected, 4), 0) << frame << ": " << (int)bgra[2];
        // The last pixel as well as the first, so a copy that stops early is noticed.
        EXPECT_EQ(memcmp(&bgra[bgra.size() - 4], expected, 4), 0) << frame;
    }
}

}  // namespace
