// Writes test pictures as bitmap files in any of the forms the loader reads, and a few it must refuse.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

struct Rgb {
    unsigned char r, g, b;
    bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A picture as the loader's result holds it: rows bottom first.
struct TestPicture {
    int width;
    int height;
    std::vector<Rgb> pixels;
};

struct DibForm {
    int bitCount = 24;       // 1, 4, 8, 16, 24 or 32
    int headerSize = 40;     // 40 or 12 (or anything else, for refusals)
    bool fileHeader = true;  // "BM" file header with bfOffBits, or a bare DIB
    uint32_t clrUsed = 0;    // 0: the default table for the depth
    uint32_t gap = 0;        // bytes between the colour table and the pixels (file header form only)
    // Where each colour sits in the table: spread out so that the index really selects the entry.
    uint32_t firstIndex = 0;
    uint32_t indexStep = 1;
};

inline void PutU16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back((unsigned char)(v & 0xFF));
    out.push_back((unsigned char)((v >> 8) & 0xFF));
}

inline void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

inline void SetU32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (unsigned char)((v >> (8 * i)) & 0xFF);
}

// Offset of the bitmap's own header in a file made by EncodeDib.
inline size_t InfoHeaderOffset(const DibForm& form) { return form.fileHeader ? 14 : 0; }

inline std::vector<unsigned char> EncodeDib(const TestPicture& picture, const DibForm& form) {
    const int bits = form.bitCount;
    const bool palettised = bits <= 8;
    std::map<Rgb, uint32_t> indexOf;
    std::vector<Rgb> table;
    uint32_t tableCount = form.clrUsed ? form.clrUsed : palettised ? 1u << bits : 0;
    if (form.headerSize == 12 && palettised) tableCount = 1u << bits;
    table.assign(tableCount, Rgb{0x11, 0x22, 0x33});
    if (palettised) {
        uint32_t next = form.firstIndex;
        for (const Rgb& c : picture.pixels) {
            if (indexOf.count(c)) continue;
            indexOf[c] = next;
            if (next < table.size()) table[next] = c;
            next += form.indexStep;
        }
    }
    const uint32_t entry = form.headerSize == 12 ? 3 : 4;
    const uint32_t stride = ((uint32_t)picture.width * bits + 31) / 32 * 4;

    std::vector<unsigned char> out;
    if (form.fileHeader) {
        out.push_back('B');
        out.push_back('M');
        PutU32(out, 0);  // file size, patched below
        PutU32(out, 0);
        PutU32(out, 0);  // pixel offset, patched below
    }
    PutU32(out, (uint32_t)form.headerSize);
    if (form.headerSize == 12) {
        PutU16(out, (uint32_t)picture.width);
        PutU16(out, (uint32_t)picture.height);
        PutU16(out, 1);
        PutU16(out, (uint32_t)bits);
    } else {
        PutU32(out, (uint32_t)picture.width);
        PutU32(out, (uint32_t)picture.height);
        PutU16(out, 1);
        PutU16(out, (uint32_t)bits);
        PutU32(out, 0);
        PutU32(out, stride * (uint32_t)picture.height);
        PutU32(out, 2835);
        PutU32(out, 2835);
        PutU32(out, form.clrUsed);
        PutU32(out, 0);
        // Later headers are longer; their extra fields are zero here.
        while (out.size() < InfoHeaderOffset(form) + (size_t)form.headerSize) out.push_back(0);
    }
    for (const Rgb& c : table) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (entry == 4) out.push_back(0);
    }
    if (form.fileHeader) out.insert(out.end(), form.gap, 0x5A);
    if (form.fileHeader) SetU32(out, 10, (uint32_t)out.size());

    for (int y = 0; y < picture.height; ++y) {
        std::vector<unsigned char> row(stride, 0xEE);  // padding the loader must drop
        if (bits <= 8) std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& c = picture.pixels[(size_t)y * picture.width + x];
            if (palettised) {
                uint32_t index = indexOf[c];
                uint32_t bitPos = (uint32_t)x * bits;
                row[bitPos / 8] |= (unsigned char)(index << (8 - bits - bitPos % 8));
            } else if (bits == 16) {
                uint32_t v = (uint32_t)(c.r >> 3) << 10 | (uint32_t)(c.g >> 3) << 5 | (uint32_t)(c.b >> 3);
                row[x * 2] = (unsigned char)(v & 0xFF);
                row[x * 2 + 1] = (unsigned char)(v >> 8);
            } else {
                unsigned char* p = &row[(size_t)x * (bits / 8)];
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                if (bits == 32) p[3] = 0x77;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    if (form.fileHeader) SetU32(out, 2, (uint32_t)out.size());
    return out;
}

// A 5 x 3 two-colour picture with no symmetry; its channels are exact in 5 bits, so 16-bit pixels keep them.
inline TestPicture SmallTwoColourPicture() {
    const Rgb a{255, 132, 0};
    const Rgb b{0, 66, 255};
    const char* rows[] = {"aabab", "babbb", "aaaba"};  // bottom row first
    TestPicture picture{5, 3, {}};
    for (const char* row : rows)
        for (int x = 0; x < 5; ++x) picture.pixels.push_back(row[x] == 'a' ? a : b);
    return picture;
}
