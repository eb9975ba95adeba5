// Writes the fuzz seed corpus into a directory: small valid bitmaps of every accepted form, and a few refused.
#include <stdio.h>

#include <string>

#include "tests/support/dib_writer.h"

// Encodes one small picture in many bitmap layouts and writes each to its own file in the
// directory given, which must already exist. A failed write doesn't stop the rest, but makes the
// exit status 1.
static int WriteSeed(const std::string& dir, const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = dir + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        perror(path.c_str());
        return 0;
    }
    size_t written = fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing comes first so that the file is closed even after a short write, and because
    // buffered bytes may fail only then.
    return fclose(file) == 0 && written == bytes.size();
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_dib_seeds DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    const TestPicture picture = SmallTwoColourPicture();
    int ok = 1;
    const int depths[] = {1, 4, 8, 16, 24, 32};
    for (int bits : depths) {
        for (int header : {40, 12}) {
            // The 12-byte core header defines no 16 or 32 bit depths.
            if (header == 12 && (bits == 16 || bits == 32)) continue;
            for (bool fileHeader : {true, false}) {
                DibForm form;
                form.bitCount = bits;
                form.headerSize = header;
                form.fileHeader = fileHeader;
                // Only the 40-byte header has a colour count field; 2 declares a two-entry
                // palette, not the full 256 at 8 bits.
                if (bits <= 8 && header == 40) form.clrUsed = 2;
                std::string name = std::string(fileHeader ? "bmp" : "dib") + "-" + std::to_string(header) + "-" +
                                   std::to_string(bits) + ".bmp";
                ok &= WriteSeed(dir, name, EncodeDib(picture, form));
            }
        }
    }
    DibForm gap;
    gap.gap = 9;
    ok &= WriteSeed(dir, "bmp-gap.bmp", EncodeDib(picture, gap));
    DibForm later;
    later.headerSize = 124;
    ok &= WriteSeed(dir, "bmp-124.bmp", EncodeDib(picture, later));
    return ok ? 0 : 1;
}
