// Tests of the frames' PNG coder: whatever the pixels, zlib and libpng read back exactly the picture given,
// with its alpha or without.
#include <gtest/gtest.h>

#include <png.h>
#include <string.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frames/png_coder.h"

namespace {

struct Picture {
    int width;
    int height;
    std::vector<unsigned char> rgba;  // bottom row first, as GL reads back

    unsigned char* At(int x, int yFromTop) { return &rgba[((size_t)(height - 1 - yFromTop) * width + x) * 4]; }
    void Set(int x, int yFromTop, unsigned char r, unsigned char g, unsigned char b) {
        unsigned char* p = At(x, yFromTop);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
};

// Black, with a random alpha that must not show.
Picture BlackPicture(int width, int height) {
    Picture picture{width, height, std::vector<unsigned char>((size_t)width * height * 4, 0)};
    std::mt19937 random(7);
    for (size_t i = 3; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = (unsigned char)random();
    }
    return picture;
}

// What a PNG's rows are before compression: each row's filter byte (none) and its RGB, or RGBA with
// `channels` 4, top row first.
std::vector<unsigned char> RawRows(const Picture& picture, int channels) {
    std::vector<unsigned char> raw;
    for (int y = picture.height - 1; y >= 0; --y) {
        raw.push_back(0);
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = &picture.rgba[((size_t)y * picture.width + x) * 4];
            raw.insert(raw.end(), p, p + channels);
        }
    }
    return raw;
}

uint32_t BigEndian(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Walks the chunks, checking every CRC and the header, and inflates the IDAT data with zlib, which checks
// the stream's own checksum. Empty on any fault, which is reported.
std::vector<unsigned char> InflatedRows(const std::vector<unsigned char>& png, int width, int height, int channels) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> none;
    if (png.size() < 8 || memcmp(png.data(), kSignature, 8)) {
        ADD_FAILURE() << "no PNG signature";
        return none;
    }
    std::vector<unsigned char> data;
    std::vector<std::string> types;  // consecutive IDATs as one
    for (size_t at = 8; at < png.size();) {
        if (png.size() - at < 12) {
            ADD_FAILURE() << "a chunk is cut short at " << at;
            return none;
        }
        uint32_t length = BigEndian(&png[at]);
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "a chunk is longer than the file";
            return none;
        }
        std::string type(png.begin() + (long)at + 4, png.begin() + (long)at + 8);
        const unsigned char* body = &png[at + 8];
        uLong crc = crc32(0L, &png[at + 4], (uInt)length + 4);
        EXPECT_EQ(BigEndian(body + length), (uint32_t)crc) << type << "'s CRC";
        if (type == "IHDR") {
            EXPECT_EQ(length, 13u);
            EXPECT_EQ(BigEndian(body), (uint32_t)width);
            EXPECT_EQ(BigEndian(body + 4), (uint32_t)height);
            const unsigned char eightBits[5] = {8, (unsigned char)(channels == 4 ? 6 : 2), 0, 0, 0};
            EXPECT_EQ(memcmp(body + 8, eightBits, 5), 0);
        } else if (type == "IDAT") {
            data.insert(data.end(), body, body + length);
        }
        if (types.empty() || types.back() != type) {
            types.push_back(type);
        }
        at += 12 + (size_t)length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    std::vector<unsigned char> rows((size_t)height * (1 + (size_t)channels * (size_t)width) + 1);
    uLongf size = (uLongf)rows.size();
    int status = uncompress(rows.data(), &size, data.data(), (uLong)data.size());
    if (status != Z_OK) {
        ADD_FAILURE() << "zlib cannot inflate the rows: " << status;
        return none;
    }
    rows.resize(size);
    return rows;
}

// libpng's reading of the file as RGB, or RGBA with `channels` 4, top row first.
std::vector<unsigned char> LibpngPixels(const std::vector<unsigned char>& png, int channels) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> rgb;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << "libpng: " << image.message;
        return rgb;
    }
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "libpng: " << image.message;
        rgb.clear();
    }
    return rgb;
}

std::vector<unsigned char> WithoutFilterBytes(const std::vector<unsigned char>& raw, int width, int channels) {
    std::vector<unsigned char> rgb;
    size_t stride = 1 + (size_t)channels * (size_t)width;
    for (size_t at = 0; at + stride <= raw.size(); at += stride) {
        rgb.insert(rgb.end(), raw.begin() + (long)at + 1, raw.begin() + (long)(at + stride));
    }
    return rgb;
}

// Swaps red and blue, as GL's BGRA order holds the same picture.
std::vector<unsigned char> AsBgra(const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> bgra = rgba;
    for (size_t i = 0; i < bgra.size(); i += 4) {
        std::swap(bgra[i], bgra[i + 2]);
    }
    return bgra;
}

struct PictureCase {
    const char* name;
    std::function<Picture()> make;
};

// A row of one lit pixel and then `black` black ones: with the next row's filter byte, runs of zeros
// of every length about the longest match, 258.
Picture LitThenBlack(int black) {
    Picture picture = BlackPicture(black + 1, 3);
    for (int y = 0; y < 3; ++y) {
        picture.Set(0, y, 200, 100, 50);
    }
    return picture;
}

// `count` pixels of one colour after one of another: repeats of a pixel about 258 bytes long.
Picture SameColour(int count) {
    Picture picture = BlackPicture(count + 2, 2);
    picture.Set(0, 0, 9, 9, 9);
    for (int x = 1; x <= count; ++x) {
        picture.Set(x, 0, 255, 128, 0);
        picture.Set(x, 1, 1, 1, 1);
    }
    return picture;
}

Picture Noise(int width, int height, int litPercent) {
    Picture picture = BlackPicture(width, height);
    std::mt19937 random(12345);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((int)(random() % 100) < litPercent) {
                picture.Set(x, y, (unsigned char)random(), (unsigned char)random(), (unsigned char)random());
            }
        }
    }
    return picture;
}

// Byte values as often as the Fibonacci numbers, shuffled: the best Huffman code for them is far
// deeper than deflate's 15 bits, so the code must be limited.
Picture FibonacciBytes() {
    std::vector<unsigned char> bytes;
    uint32_t previous = 1, current = 1;
    for (int value = 1; value <= 27; ++value) {
        bytes.insert(bytes.end(), previous, (unsigned char)value);
        uint32_t next = previous + current;
        previous = current;
        current = next;
    }
    std::mt19937 random(99);
    std::shuffle(bytes.begin(), bytes.end(), random);
    int width = 512;
    int height = (int)((bytes.size() / 3 + width - 1) / width);
    Picture picture = BlackPicture(width, height);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        int pixel = (int)(i / 3);
        picture.Set(pixel % width, pixel / width, bytes[i], bytes[i + 1], bytes[i + 2]);
    }
    return picture;
}

// A table: its rows are kept as written, several fields a line.
// clang-format off
const PictureCase kPictures[] = {
    {"1x1 black", [] { return BlackPicture(1, 1); }},
    {"1x1 white", [] { Picture p = BlackPicture(1, 1); p.Set(0, 0, 255, 255, 255); return p; }},
    {"1x1 blue only", [] { Picture p = BlackPicture(1, 1); p.Set(0, 0, 0, 0, 5); return p; }},
    {"1x5 column", [] { Picture p = BlackPicture(1, 5); p.Set(0, 2, 3, 0, 0); return p; }},
    {"640x480 black", [] { return BlackPicture(640, 480); }},
    {"zeros 252", [] { return LitThenBlack(84); }},
    {"zeros 255", [] { return LitThenBlack(85); }},
    {"zeros 258", [] { return LitThenBlack(86); }},
    {"zeros 261", [] { return LitThenBlack(87); }},
    {"zeros 516", [] { return LitThenBlack(172); }},
    {"same colour 1", [] { return SameColour(1); }},
    {"same colour 2", [] { return SameColour(2); }},
    {"same colour 86", [] { return SameColour(86); }},
    {"same colour 87", [] { return SameColour(87); }},
    {"same colour 173", [] { return SameColour(173); }},
    {"channels with zeros", [] {
         Picture p = BlackPicture(9, 2);
         p.Set(1, 0, 255, 0, 0);
         p.Set(2, 0, 0, 0, 1);
         p.Set(3, 0, 0, 7, 0);
         p.Set(8, 0, 0, 0, 9);
         p.Set(0, 1, 0, 0, 9);
         return p;
     }},
    {"sparse stars 333x111", [] { return Noise(333, 111, 3); }},
    {"noise 7x3", [] { return Noise(7, 3, 100); }},
    // Over a block's worth of literals: several blocks, matches reaching back across them.
    {"noise 700x600", [] { return Noise(700, 600, 100); }},
    {"runs of black across blocks", [] { return Noise(1000, 400, 60); }},
    {"Fibonacci bytes", FibonacciBytes},
};
// clang-format on

// With its alpha, a picture's random alpha is written too: the black pixels of the table are then
// black in colour only, and the lit ones' runs of one colour are broken up.
TEST(PngCoder, ZlibAndLibpngReadBackThePictureExactly) {
    for (int channels : {3, 4}) {
        for (const PictureCase& c : kPictures) {
            SCOPED_TRACE(std::string(c.name) + (channels == 4 ? ", with alpha" : ""));
            Picture picture = c.make();
            std::vector<unsigned char> png;
            ASSERT_TRUE(
                EncodeFramePng(picture.rgba.data(), picture.width, picture.height, kFrameRgba, &png, channels == 4));
            std::vector<unsigned char> raw = RawRows(picture, channels);
            EXPECT_TRUE(InflatedRows(png, picture.width, picture.height, channels) == raw);
            EXPECT_TRUE(LibpngPixels(png, channels) == WithoutFilterBytes(raw, picture.width, channels));
            // GL's other channel order gives the very same file.
            std::vector<unsigned char> bgra = AsBgra(picture.rgba);
            std::vector<unsigned char> fromBgra;
            ASSERT_TRUE(
                EncodeFramePng(bgra.data(), picture.width, picture.height, kFrameBgra, &fromBgra, channels == 4));
            EXPECT_TRUE(fromBgra == png);
        }
    }
}

// Pixels of one colour and alpha: the runs that a picture with its alpha makes of a star's flat middle,
// each count of pixels leaving a different tail after the longest matches.
TEST(PngCoder, RunsOfOnePixelWithAlpha) {
    for (int count = 1; count <= 200; ++count) {
        SCOPED_TRACE(count);
        Picture picture{count + 1, 1, std::vector<unsigned char>((size_t)(count + 1) * 4, 0)};
        for (int x = 1; x <= count; ++x) {
            const unsigned char pixel[4] = {255, 128, 1, 77};
            memcpy(picture.At(x, 0), pixel, 4);
        }
        std::vector<unsigned char> png;
        ASSERT_TRUE(EncodeFramePng(picture.rgba.data(), picture.width, 1, kFrameRgba, &png, 1));
        EXPECT_TRUE(InflatedRows(png, picture.width, 1, 4) == RawRows(picture, 4));
    }
}

TEST(PngCoder, BlackCostsAlmostNothing) {
    // The runs of black are found however they fall across rows: a black full-HD frame is about
    // 6 MB of rows (8 MB with a transparent alpha), two bits for each 258 of them.
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Picture picture = BlackPicture(1920, 1080);
        if (channels == 4) {
            picture.rgba.assign(picture.rgba.size(), 0);
        }
        std::vector<unsigned char> png;
        ASSERT_TRUE(
            EncodeFramePng(picture.rgba.data(), picture.width, picture.height, kFrameRgba, &png, channels == 4));
        EXPECT_LT(png.size(), 8000u * (size_t)channels / 3);
        EXPECT_TRUE(InflatedRows(png, 1920, 1080, channels) == RawRows(picture, channels));
    }
}

TEST(PngCoder, NoPictureWithoutPixels) {
    unsigned char pixel[4] = {1, 2, 3, 4};
    std::vector<unsigned char> png(5, 1);
    EXPECT_FALSE(EncodeFramePng(pixel, 0, 1, kFrameRgba, &png));
    EXPECT_FALSE(EncodeFramePng(pixel, 1, 0, kFrameRgba, &png));
    EXPECT_TRUE(png.empty());
}

}  // namespace
