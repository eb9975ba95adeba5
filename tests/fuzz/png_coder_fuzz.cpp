// Fuzz target for galaxy-frames' PNG coder: any picture, with its alpha or without, and zlib must inflate
// its file to exactly the picture's rows. The input describes the picture in runs, so that short inputs reach long runs
// of black and of one colour, and their ends at every length about the longest match.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <vector>

#include "frames/png_coder.h"

static uint32_t BigEndian(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    int width = 1 + (data[0] | (data[1] & 1) << 8);  // 1 to 512
    int height = 1 + (data[2] & 63);                 // 1 to 64
    bool withAlpha = data[2] & 64;
    size_t channels = withAlpha ? 4 : 3;
    data += 3;
    size -= 3;
    size_t pixels = (size_t)width * height;
    std::vector<unsigned char> rgba(pixels * 4, 0);
    // Commands: 0-99 black for 1 to 298 pixels in steps of 3, 100-199 the pixel before again 1 to 100
    // times, 200-255 one pixel of the next three bytes. Alpha takes the command, and must not show; kept,
    // it is 0 on black and the red byte on colour, as runs of one colour and alpha have it.
    size_t at = 0;
    unsigned char last[3] = {0, 0, 0};
    for (size_t i = 0; i < size && at < pixels; ++i) {
        unsigned char command = data[i];
        size_t count = 1;
        if (command < 100) {
            count = (size_t)command * 3 + 1;
            memset(last, 0, 3);
        } else if (command < 200) {
            count = (size_t)(command - 100) + 1;
        } else if (i + 3 < size) {
            memcpy(last, data + i + 1, 3);
            i += 3;
        }
        for (size_t n = 0; n < count && at < pixels; ++n, ++at) {
            memcpy(&rgba[at * 4], last, 3);
            rgba[at * 4 + 3] = !withAlpha ? command : command < 100 ? 0 : last[0];
        }
    }
    std::vector<unsigned char> png;
    if (!EncodeFramePng(rgba.data(), width, height, kFrameRgba, &png, withAlpha)) {
        abort();
    }
    // Signature and IHDR (33 bytes), then the one IDAT chunk.
    if (png.size() < 33 + 12 + 12 || memcmp(&png[37], "IDAT", 4) != 0) {
        abort();
    }
    uint32_t length = BigEndian(&png[33]);
    if (png.size() != 33 + 12 + (size_t)length + 12) {
        abort();
    }
    std::vector<unsigned char> rows(pixels * channels + (size_t)height + 1);
    uLongf inflated = (uLongf)rows.size();
    if (uncompress(rows.data(), &inflated, &png[41], length) != Z_OK || inflated != rows.size() - 1) {
        abort();
    }
    // Top row first, each after its filter byte 0.
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = &rows[(size_t)y * (1 + channels * (size_t)width)];
        if (row[0] != 0) {
            abort();
        }
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = &rgba[((size_t)(height - 1 - y) * width + x) * 4];
            if (memcmp(row + 1 + channels * (size_t)x, pixel, channels) != 0) {
                abort();
            }
        }
    }
    return 0;
}
