// The bitmap loader: every accepted form gives the same picture, and every bad file its one message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "scene/scene.h"
#include "tests/support/dib_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/fake_win32.h"

namespace {

// Frees the pixels first, since the pointer to them lives in the image itself. Null is accepted
// because the refused cases pass on whatever the loader gave them, which is null when they
// succeed.
void FreeImage(RgbImage* image) {
    if (!image) return;
    free(image->pixels);
    free(image);
}

// Gives three bytes a pixel in red, green, blue order with nothing between rows, so it can be
// compared whole with a loaded image. The picture's own pixel order is kept, which has to be the
// loader's: bottom row first.
std::vector<unsigned char> PackedPixels(const TestPicture& picture) {
    std::vector<unsigned char> bytes;
    for (const Rgb& c : picture.pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    return bytes;
}

class DibLoader : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the focus window is taken, so that the handle kept here is the
        // one the fake holds while the test runs.
        ResetFakeWin32();
        focusWindow = FakeFocusedWindow();
    }
    TempDir dir;
    HWND focusWindow = nullptr;  // the window the boxes belong to
};

// The name becomes the last part of the test's name, so it has to be unique in its table and made
// of letters, digits and underscores.
struct AcceptedCase {
    const char* name;
    DibForm form;
};

// The step from the first colour's palette index to the next is unsigned, so a downward step is
// given wrapped: 0xFFFFFFF3 is -13 modulo 2^32, which takes index 15 to 2. With clrUsed left at 0
// the table has the full length for its depth.
DibForm Form(int bits, int header, bool fileHeader, uint32_t clrUsed = 0, uint32_t gap = 0, uint32_t first = 0,
             uint32_t step = 1) {
    DibForm form;
    form.bitCount = bits;
    form.headerSize = header;
    form.fileHeader = fileHeader;
    form.clrUsed = clrUsed;
    form.gap = gap;
    form.firstIndex = first;
    form.indexStep = step;
    return form;
}

// The palette positions differ per depth so that a loader reading the wrong bits picks the wrong entry.
const AcceptedCase kAccepted[] = {
    {"bmp_40_1bit", Form(1, 40, true)},
    {"bmp_40_4bit", Form(4, 40, true, 0, 0, 3, 9)},
    {"bmp_40_8bit", Form(8, 40, true, 0, 0, 17, 183)},
    {"bmp_40_24bit", Form(24, 40, true)},
    {"bmp_12_1bit", Form(1, 12, true, 0, 0, 1, 0xFFFFFFFF)},
    {"bmp_12_4bit", Form(4, 12, true, 0, 0, 15, 0xFFFFFFF3)},
    {"bmp_12_8bit", Form(8, 12, true, 0, 0, 255, 0xFFFFFFFE)},
    {"bmp_12_24bit", Form(24, 12, true)},
    {"dib_40_1bit", Form(1, 40, false)},
    {"dib_40_4bit", Form(4, 40, false, 0, 0, 3, 9)},
    {"dib_40_8bit", Form(8, 40, false, 0, 0, 17, 183)},
    {"dib_40_24bit", Form(24, 40, false)},
    {"dib_12_1bit", Form(1, 12, false, 0, 0, 1, 0xFFFFFFFF)},
    {"dib_12_4bit", Form(4, 12, false, 0, 0, 15, 0xFFFFFFF3)},
    {"dib_12_8bit", Form(8, 12, false, 0, 0, 255, 0xFFFFFFFE)},
    {"dib_12_24bit", Form(24, 12, false)},
    // The two further plain depths this loader accepts.
    {"bmp_40_16bit", Form(16, 40, true)},
    {"dib_40_16bit", Form(16, 40, false)},
    {"bmp_40_32bit", Form(32, 40, true)},
    {"dib_40_32bit", Form(32, 40, false)},
    // A short table: in a bare DIB the pixels start right after its 2 entries, not after 256.
    {"dib_8bit_two_colours_used", Form(8, 40, false, 2)},
    {"bmp_8bit_two_colours_used", Form(8, 40, true, 2, 0, 1, 0xFFFFFFFF)},
    {"dib_4bit_three_colours_used", Form(4, 40, false, 3, 0, 2, 0xFFFFFFFE)},
    {"dib_1bit_three_colours_used", Form(1, 40, false, 3)},
    {"dib_24bit_with_table", Form(24, 40, false, 5)},
    // bfOffBits, not the end of the table, says where the pixels are.
    {"bmp_24bit_gap", Form(24, 40, true, 0, 37)},
    {"bmp_8bit_gap", Form(8, 40, true, 0, 3, 17, 183)},
    {"bmp_12_4bit_gap", Form(4, 12, true, 0, 1, 3, 9)},
};

// DibLoader is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class DibAccepted : public DibLoader, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(DibAccepted, GivesThePictureAsPackedRgbRowsBottomFirst) {
    const TestPicture picture = SmallTwoColourPicture();
    // Bare DIBs get the same .bmp name as the others, so the name gives the loader no hint of the
    // form.
    std::string file = dir.Write("picture.bmp", EncodeDib(picture, GetParam().form));

    RgbImage* image = LoadDibFile(file.c_str());

    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, picture.width);
    EXPECT_EQ(image->height, picture.height);
    std::vector<unsigned char> got(image->pixels, image->pixels + (size_t)picture.width * picture.height * 3);
    EXPECT_EQ(got, PackedPixels(picture));
    // A file that loads must not leave a message box behind either.
    EXPECT_TRUE(g_fake.boxes.empty());
    FreeImage(image);
}

INSTANTIATE_TEST_SUITE_P(Forms, DibAccepted, ::testing::ValuesIn(kAccepted),
                         [](const ::testing::TestParamInfo<AcceptedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DibLoader, FiveWide24BitRowsLoseTheirPaddingAndTurnToRgb) {
    const TestPicture picture = SmallTwoColourPicture();
    std::vector<unsigned char> bytes = EncodeDib(picture, Form(24, 40, true));
    // The 54 bytes are the 14 of the file header and the 40 of the info header. A row of 5 pixels
    // takes 15 bytes and is padded to a multiple of 4, so each has one byte that the loader must
    // drop.
    ASSERT_EQ(bytes.size(), 54u + 3 * 16);  // file rows of 16 bytes
    std::string file = dir.Write("five.bmp", bytes);

    RgbImage* image = LoadDibFile(file.c_str());

    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 5);
    // Rows of 15 bytes, straight after one another: "aabab", "babbb", "aaaba" from the bottom.
    const unsigned char a[3] = {255, 132, 0}, b[3] = {0, 66, 255};
    // The rows differ from one another, so a picture loaded upside down fails. The colours have
    // unequal red and blue, so bytes left in the file's blue, green, red order fail too: a would
    // read 0, 132, 255. A padding byte left in would shift everything from pixel 5 on.
    const unsigned char* expected[15] = {a, a, b, a, b, b, a, b, b, b, a, a, a, b, a};
    for (int i = 0; i < 15; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(image->pixels[i * 3 + c], expected[i][c]) << "pixel " << i << " channel " << c;
    FreeImage(image);
}

// Failures. Each gives null and exactly one box; "open" stands for the open message with the file's name.
const char* const kOpen = "open";
// Expected when the header's size field is neither 12 nor 40.
const char* const kUnknown = "Unknown DIB file format.";
// Expected when the dimensions ask for an enormous picture, even though the file is also far too
// short for it.
const char* const kMemory = "Out of memory.";
// Expected when the headers can be read but hold a value the loader refuses, or when a pixel's
// index lies past the colour table.
const char* const kConversion = "Image file conversion error.";

// Fields in the 40-byte header follow at +4 width, +8 height, +12 planes, +14 bits per pixel and
// +16 compression. The 12-byte header has 16-bit width and height at +4 and +6. The pixel offset
// is in the file header, at byte 10.
const size_t kInfo = 14;  // info header offset in the file-header form

// 102 bytes: 54 of headers, then three rows of 16.
std::vector<unsigned char> Valid24() { return EncodeDib(SmallTwoColourPicture(), Form(24, 40, true)); }
// The full table of 256 four-byte entries puts the pixels at 14 + 40 + 1024 = 1078, so an offset
// of 1074 falls on the last entry.
std::vector<unsigned char> Valid8() { return EncodeDib(SmallTwoColourPicture(), Form(8, 40, true)); }

// Works on a copy. The size must not exceed the file's, as resize would then add zeros instead of
// cutting.
std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Returns the changed copy, so calls can be nested to alter two fields of one file, such as width
// and height.
std::vector<unsigned char> With32(std::vector<unsigned char> bytes, size_t at, uint32_t value) {
    SetU32(bytes, at, value);
    return bytes;
}

// Stores the low byte first, as bitmap files do: 64 becomes 0x40, 0x00. Both bytes must already
// exist, and bits above the sixteenth are lost.
std::vector<unsigned char> With16(std::vector<unsigned char> bytes, size_t at, uint32_t value) {
    bytes[at] = (unsigned char)(value & 0xFF);
    bytes[at + 1] = (unsigned char)(value >> 8);
    return bytes;
}

std::vector<unsigned char> HeaderOfSize(int size) {
    DibForm form = Form(24, size, true);
    return EncodeDib(SmallTwoColourPicture(), form);
}

// The bytes come from a function so that each file is built when its test runs, not when the table
// is set up.
struct RefusedCase {
    const char* name;
    std::function<std::vector<unsigned char>()> bytes;
    const char* message;
};

// Several rows pin the order of the checks. A 124-byte header cut after its size field is still
// unknown, so the size is judged before the rest is read. A width of 1000 needs only about 9000
// bytes, so memory is no obstacle and the short file gives the open message.
const RefusedCase kRefused[] = {
    {"empty_file", [] { return std::vector<unsigned char>(); }, kOpen},
    {"only_bm", [] { return Cut(Valid24(), 2); }, kOpen},
    {"file_header_cut", [] { return Cut(Valid24(), 11); }, kOpen},
    {"no_info_header", [] { return Cut(Valid24(), 14); }, kOpen},
    {"bare_size_field_cut",
     [] {
         // One byte short of the four-byte size field: there is no size to judge, so this is a
         // failed read and not an unknown format.
         return std::vector<unsigned char>{40, 0, 0};
     },
     kOpen},
    {"info_header_cut", [] { return Cut(Valid24(), kInfo + 39); }, kOpen},
    {"core_header_cut", [] { return Cut(EncodeDib(SmallTwoColourPicture(), Form(24, 12, false)), 11); }, kOpen},
    {"colour_table_cut", [] { return Cut(Valid8(), kInfo + 40 + 1023); }, kOpen},
    {"bare_colour_table_cut", [] { return Cut(EncodeDib(SmallTwoColourPicture(), Form(4, 12, false)), 12 + 47); },
     kOpen},
    {"pixels_one_byte_short", [] { return Cut(Valid24(), Valid24().size() - 1); }, kOpen},
    {"pixels_missing", [] { return Cut(Valid24(), 54); }, kOpen},
    {"offset_past_end", [] { return With32(Valid24(), 10, 4000); }, kOpen},
    {"offset_far_past_end", [] { return With32(Valid24(), 10, 0xFFFFFFF0); }, kOpen},
    {"offset_inside_headers", [] { return With32(Valid24(), 10, 20); }, kConversion},
    {"offset_inside_colour_table", [] { return With32(Valid8(), 10, 14 + 40 + 1020); }, kConversion},
    {"header_124", [] { return HeaderOfSize(124); }, kUnknown},
    {"header_108", [] { return HeaderOfSize(108); }, kUnknown},
    {"header_64", [] { return HeaderOfSize(64); }, kUnknown},
    {"header_56", [] { return HeaderOfSize(56); }, kUnknown},
    {"header_0", [] { return With32(Valid24(), kInfo, 0); }, kUnknown},
    {"header_124_cut_after_size", [] { return Cut(HeaderOfSize(124), kInfo + 4); }, kUnknown},
    {"text_file", [] { return std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o', '\n'}; }, kUnknown},
    {"absurd_size", [] { return With32(With32(Valid24(), kInfo + 4, 0x7FFFFFFF), kInfo + 8, 0x7FFFFFFF); }, kMemory},
    {"size_product_overflows_32_bits", [] { return With32(With32(Valid24(), kInfo + 4, 65536), kInfo + 8, 65536); },
     kMemory},
    {"core_header_largest_size",
     [] {
         // The inner call sets the width and the outer one the height. At three bytes a pixel that
         // makes 12,884,508,675 bytes, more than 32 bits can count.
         return With16(With16(EncodeDib(SmallTwoColourPicture(), Form(24, 12, true)), kInfo + 4, 65535), kInfo + 6,
                       65535);
     },
     kMemory},
    {"width_too_wide_for_the_file", [] { return With32(Valid24(), kInfo + 4, 1000); }, kOpen},
    {"zero_width", [] { return With32(Valid24(), kInfo + 4, 0); }, kConversion},
    {"zero_height", [] { return With32(Valid24(), kInfo + 8, 0); }, kConversion},
    {"negative_width", [] { return With32(Valid24(), kInfo + 4, (uint32_t)-5); }, kConversion},
    {"top_down", [] { return With32(Valid24(), kInfo + 8, (uint32_t)-3); }, kConversion},
    {"core_header_zero_height",
     [] { return With16(EncodeDib(SmallTwoColourPicture(), Form(24, 12, true)), kInfo + 6, 0); }, kConversion},
    {"two_bits_per_pixel", [] { return With16(Valid24(), kInfo + 14, 2); }, kConversion},
    {"zero_bits_per_pixel", [] { return With16(Valid24(), kInfo + 14, 0); }, kConversion},
    {"sixty_four_bits_per_pixel", [] { return With16(Valid24(), kInfo + 14, 64); }, kConversion},
    {"core_header_32_bits", [] { return EncodeDib(SmallTwoColourPicture(), Form(32, 12, true)); }, kConversion},
    {"run_length_8", [] { return With32(Valid8(), kInfo + 16, 1); }, kConversion},
    {"run_length_4", [] { return With32(Valid8(), kInfo + 16, 2); }, kConversion},
    {"bit_fields", [] { return With32(Valid24(), kInfo + 16, 3); }, kConversion},
    {"two_planes", [] { return With16(Valid24(), kInfo + 12, 2); }, kConversion},
    {"index_past_short_table", [] { return EncodeDib(SmallTwoColourPicture(), Form(4, 40, false, 1)); }, kConversion},
    {"index_past_two_entry_table",
     [] {
         // Two entries allow the indices 0 and 1, so a 2 is the smallest that must be refused.
         std::vector<unsigned char> bytes = EncodeDib(SmallTwoColourPicture(), Form(8, 40, true, 2));
         // Rows are stored bottom first, so this is the last index in the file, and a loader that
         // checks only the earlier ones would miss it.
         bytes[bytes.size() - 4] = 2;  // the top row's last pixel; three bytes of padding follow it
         return bytes;
     },
     kConversion},
};

class DibRefused : public DibLoader, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DibRefused, ShowsOneErrorBoxOwnedByTheFocusWindowAndGivesNull) {
    std::string file = dir.Write("bad.bmp", GetParam().bytes());
    // This compares pointers, not text, so a row that expects the open message has to use kOpen
    // itself and not a literal "open".
    std::string expected = GetParam().message == kOpen ? "Failed to open DIB file " + file + ".\n" : GetParam().message;

    RgbImage* image = LoadDibFile(file.c_str());

    EXPECT_EQ(image, nullptr);
    // Stops here on a wrong count, because the lines below index the first box.
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].text, expected);
    EXPECT_EQ(g_fake.boxes[0].caption, "Error");
    EXPECT_EQ(g_fake.boxes[0].type, (UINT)MB_OK);
    EXPECT_EQ(g_fake.boxes[0].owner, focusWindow);
    FreeImage(image);
}

INSTANTIATE_TEST_SUITE_P(BadFiles, DibRefused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DibLoader, AFileThatCannotBeOpenedOrReadGivesTheOpenMessageWithItsName) {
    // The second name is the test's own directory, which exists but has no bytes to read as a
    // file.
    const std::string names[] = {(dir.path / "missing.bmp").string(), dir.path.string()};
    for (const std::string& name : names) {
        // Without a reset for each name, the first name's box would still be there and the second
        // count would be 2.
        ResetFakeWin32();
        focusWindow = FakeFocusedWindow();
        EXPECT_EQ(LoadDibFile(name.c_str()), nullptr) << name;
        ASSERT_EQ(g_fake.boxes.size(), 1u) << name;
        EXPECT_EQ(g_fake.boxes[0].text, "Failed to open DIB file " + name + ".\n");
        EXPECT_EQ(g_fake.boxes[0].caption, "Error");
        EXPECT_EQ(g_fake.boxes[0].owner, focusWindow);
    }
}

TEST_F(DibLoader, ReadsAFileLargerThanOneReadBlock) {
    TestPicture picture{256, 200, {}};
    // Red is the column and green the row, as a row is 256 pixels wide: pixel 1000 gets 232, 3 and
    // 88. No two pixels are alike, so a block of the file that is lost, repeated or misplaced
    // shows up in the comparison.
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.push_back(Rgb{(unsigned char)i, (unsigned char)(i >> 8), (unsigned char)(i * 7)});
    // 153,654 bytes; a row of 768 is already a multiple of 4 and has no padding.
    std::string file = dir.Write("large.bmp", EncodeDib(picture, Form(24, 40, true)));

    RgbImage* image = LoadDibFile(file.c_str());

    ASSERT_NE(image, nullptr);
    std::vector<unsigned char> got(image->pixels, image->pixels + (size_t)256 * 200 * 3);
    EXPECT_EQ(got, PackedPixels(picture));
    FreeImage(image);
}

}  // namespace
