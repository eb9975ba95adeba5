// The bitmap loader when the C heap runs dry: each of its allocations refused in turn.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "scene/scene.h"
#include "tests/scene/dib_writer.h"
#include "tests/scene/temp_dir.h"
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
