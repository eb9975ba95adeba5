// The bitmap loader when the C heap runs dry: each of its allocations refused in turn.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "scene/scene.h"
#include "tests/support/dib_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/fake_win32.h"
#include "tests/support/refusing_heap.h"

static RgbImage* LoadRefusing(const std::string& file, int failing) {
    ResetFakeWin32();
    g_heapAllocations = 0;
    g_heapFailAfter = failing;
    RgbImage* image = LoadDibFile(file.c_str());
    g_heapFailAfter = -1;
    return image;
}

// Whichever block is refused (the file's bytes, the record, the pixels), the box says so and nothing stays
// allocated; the leak checker of the sanitizer build sees to the latter.
TEST(LoaderMemory, EachRefusedAllocationGivesOutOfMemoryAndNull) {
    TempDir dir;
    std::string file = dir.Write("picture.bmp", EncodeDib(SmallTwoColourPicture(), DibForm()));
    int failing = 0;
    for (;; ++failing) {
        RgbImage* image = LoadRefusing(file, failing);
        if (g_heapAllocations <= failing) {
            ASSERT_NE(image, nullptr) << "with every allocation granted";
            free(image->pixels);
            free(image);
            break;
        }
        EXPECT_EQ(image, nullptr) << "allocation " << failing << " refused";
        ASSERT_EQ(g_fake.boxes.size(), 1u);
        EXPECT_EQ(g_fake.boxes[0].text, "Out of memory.");
        EXPECT_EQ(g_fake.boxes[0].caption, "Error");
    }
    EXPECT_EQ(failing, 3);
}

TEST(LoaderMemory, AnOpenMessageThatCannotBeFormattedBecomesOutOfMemory) {
    TempDir dir;
    EXPECT_EQ(LoadRefusing((dir.path / "missing.bmp").string(), 0), nullptr);
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].text, "Out of memory.");
}

struct LongFileCase {
    const char* name;
    int32_t width, height;  // what the headers say, in place of the picture's own
    uintmax_t fileSize;
    bool loads;
};

// Only what the headers say the picture takes is read, after they are checked against the file's size: a
// long tail after a picture, or headers that promise more than the file holds, never make the loader take
// a block near the size of the file.
TEST(LoaderMemory, TakesNoMoreThanTheHeadersSayThePictureNeeds) {
    const uintmax_t k64MiB = uintmax_t(64) << 20;
    const LongFileCase cases[] = {
        {"a picture followed by 64 MiB", 0, 0, k64MiB, true},
        {"headers for 8000 x 8000 pixels in a 64 MiB file", 8000, 8000, k64MiB, false},
    };
    for (const LongFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<unsigned char> bytes = EncodeDib(SmallTwoColourPicture(), DibForm());
        size_t header = InfoHeaderOffset(DibForm());
        if (c.width) {
            for (int k = 0; k < 4; ++k) bytes[header + 4 + k] = (unsigned char)(uint32_t(c.width) >> (8 * k));
            for (int k = 0; k < 4; ++k) bytes[header + 8 + k] = (unsigned char)(uint32_t(c.height) >> (8 * k));
        }
        std::string file = dir.Write("picture.bmp", bytes);
        // The rest reads as zeros and takes no disk where the file system allows holes.
        std::filesystem::resize_file(file, c.fileSize);
        ResetFakeWin32();
        g_heapLargest = 0;
        RgbImage* image = LoadDibFile(file.c_str());
        EXPECT_LT(g_heapLargest, size_t(1) << 20);
        if (c.loads) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width, SmallTwoColourPicture().width);
            EXPECT_TRUE(g_fake.boxes.empty());
            free(image->pixels);
            free(image);
        } else {
            EXPECT_EQ(image, nullptr);
            ASSERT_EQ(g_fake.boxes.size(), 1u);
            EXPECT_EQ(g_fake.boxes[0].text, "Failed to open DIB file " + file + ".\n");
        }
    }
}
