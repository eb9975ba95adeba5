// Tests of reading an MP4's comment from its boxes: where ffmpeg puts it, and files that lie about their boxes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frames/mp4_comment.h"

namespace {

// The big-endian size counts its own four bytes and the type's four as well as the contents: 12
// bytes of contents give 0 0 0 20. Nested calls build the inner box first, so each outer size
// covers it.
std::string Box(const std::string& type, const std::string& contents) {
    size_t size = 8 + contents.size();
    std::string box = {(char)(size >> 24), (char)(size >> 16), (char)(size >> 8), (char)size};
    return box + type + contents;
}

// The boxes ffmpeg writes for -metadata comment=TEXT: moov / udta / meta / ilst / (c)cmt / data.
std::string Movie(const std::string& text) {
    // The explicit length 8 keeps the zero bytes, since a plain literal would end at the first.
    std::string data = Box("data", std::string("\0\0\0\1\0\0\0\0", 8) + text);
    // The comment's name is split in two literals because the hex escape would otherwise take in
    // the c. Another item comes first, so the reader must pass over it.
    std::string list = Box("ilst", Box("\xa9too", Box("data", std::string(8, '\0') + "Lavf")) + Box("\xa9"
                                                                                                    "cmt",
                                                                                                    data));
    // Four bytes of version and flags come before meta's child boxes.
    std::string meta = Box("meta", std::string(4, '\0') + Box("hdlr", std::string(25, '\0')) + list);
    return Box("moov", Box("mvhd", std::string(100, '\0')) + Box("udta", meta));
}

struct Mp4Case {
    const char* what;
    std::string bytes;
    bool read;
};

TEST(Mp4Comment, ReadsTheCommentWhereverTheMovieBoxIs) {
    const std::string ftyp = Box("ftyp", "isom\0\0\2\0isomiso2avc1mp41");
    const std::string mdat = Box("mdat", std::string(1000, 'x'));
    // A size of 1 puts a 64-bit size after the type.
    const std::string large = std::string("\0\0\0\1mdat\0\0\0\0\0\0\0\x18", 16) + std::string(8, 'y');
    std::string cut = ftyp + Movie("label");
    // The text ends the file, so only "la" is left while every enclosing size still promises the
    // whole.
    cut.resize(cut.size() - 3);
    // The large box's 0x18 is 24: 16 of header and 8 of contents. The overlong one claims 4096
    // bytes and has 8.
    const Mp4Case cases[] = {
        {"fast start", ftyp + Movie("label") + mdat, true},
        {"the movie last", ftyp + mdat + Movie("label"), true},
        {"after a large box", ftyp + large + Movie("label"), true},
        {"no comment", ftyp + Box("moov", Box("mvhd", std::string(100, '\0'))) + mdat, false},
        {"no movie", ftyp + mdat, false},
        {"a movie cut short", cut, false},
        {"a box longer than the file", ftyp + std::string("\0\0\x10\0mdat", 8), false},
        {"no MP4", "plain text, no boxes at all", false},
    };
    std::string path = (std::filesystem::temp_directory_path() /
                        ("mp4-comment-test-" + std::to_string((long)getpid()) + ".mp4"))
                           .string();
    for (const Mp4Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string comment;
        EXPECT_EQ(ReadMp4Comment(path.c_str(), &comment), c.read);
        if (c.read) {
            EXPECT_EQ(comment, "label");
        }
    }
    // Removing the file first makes the last check meet a missing path.
    std::filesystem::remove(path);
    std::string comment;
    EXPECT_FALSE(ReadMp4Comment(path.c_str(), &comment)) << "no file";
}

}  // namespace
