// The bitmap loader: reads a Windows BMP or bare DIB file into packed RGB rows, bottom row first.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/win32.h"
#include "scene/scene.h"

static const char* const kCaption = "Error";
static const char* const kUnknownFormat = "Unknown DIB file format.";
static const char* const kOutOfMemory = "Out of memory.";
static const char* const kConversionError = "Image file conversion error.";

static void ShowLoaderError(const char* text) { MessageBoxA(GetFocus(), text, kCaption, MB_OK); }

static void ShowOpenError(const char* name) {
    const char* format = "Failed to open DIB file %s.\n";
    int length = snprintf(NULL, 0, format, name);
    char* text = length >= 0 ? (char*)malloc((size_t)length + 1) : NULL;
    if (!text) {
        ShowLoaderError(kOutOfMemory);
        return;
    }
    snprintf(text, (size_t)length + 1, format, name);
    ShowLoaderError(text);
    free(text);
}

static uint32_t ReadU16(const unsigned char* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }

static uint32_t ReadU32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Opens a regular file for reading and gives its real size. Null for anything else: a pipe or a device
// could keep the open or the reads waiting, or never end, and a folder holds no picture. The name is
// looked at before it is opened, so that opening never waits.
static FILE* OpenRegularFile(const char* name, uint64_t* size) {
    struct stat status;
    if (!name || stat(name, &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG) return NULL;
    FILE* file = fopen(name, "rb");
    if (!file) return NULL;
    // What was opened is what is read, whatever the name has come to mean since.
    if (fstat(fileno(file), &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG || status.st_size < 0) {
        fclose(file);
        return NULL;
    }
    *size = (uint64_t)status.st_size;
    return file;
}

struct DibLayout {
    int32_t width;
    int32_t height;
    uint32_t bitCount;
    uint64_t tableStart;  // offset of the colour table's entries, blue-green-red first
    uint64_t tableCount;
    uint32_t entrySize;
    uint64_t bitsStart;  // offset of the first (bottom) file row
    uint64_t stride;     // file row length, padded to 4 bytes
};

// The file header and the larger of the two picture headers: all that the layout is read from.
enum { kHeadersSize = 14 + 40 };

enum DibError { kDibOk, kDibUnreadable, kDibUnknown, kDibTooLarge, kDibUnconvertible };

// Checks the headers against the file's size before anything is allocated or converted. It reads no byte
// of `data` past the first kHeadersSize, nor past `size`.
static DibError ParseDib(const unsigned char* data, uint64_t size, DibLayout* layout) {
    uint64_t start = 0;
    uint64_t pixelOffset = 0;
    int hasFileHeader = size >= 2 && data[0] == 'B' && data[1] == 'M';
    if (hasFileHeader) {
        if (size < 14) return kDibUnreadable;
        pixelOffset = ReadU32(data + 10);
        start = 14;
    }
    if (size - start < 4) return kDibUnreadable;
    uint32_t headerSize = ReadU32(data + start);
    if (headerSize != 40 && headerSize != 12) return kDibUnknown;
    if (size - start < headerSize) return kDibUnreadable;
    const unsigned char* header = data + start;

    int64_t width;
    int64_t height;
    uint32_t planes;
    uint64_t clrUsed = 0;
    uint32_t compression = 0;
    if (headerSize == 40) {
        width = (int32_t)ReadU32(header + 4);
        height = (int32_t)ReadU32(header + 8);
        planes = ReadU16(header + 12);
        layout->bitCount = ReadU16(header + 14);
        compression = ReadU32(header + 16);
        clrUsed = ReadU32(header + 32);
        layout->entrySize = 4;
    } else {
        width = ReadU16(header + 4);
        height = ReadU16(header + 6);
        planes = ReadU16(header + 8);
        layout->bitCount = ReadU16(header + 10);
        layout->entrySize = 3;
    }

    uint32_t bits = layout->bitCount;
    int palettised = bits == 1 || bits == 4 || bits == 8;
    // Beyond the four required depths only the plain 16- and 32-bit forms of the 40-byte header are taken;
    // run-length and bit-field pictures and top-down (negative height) ones are refused.
    int direct = bits == 24 || (headerSize == 40 && (bits == 16 || bits == 32));
    if (planes != 1 || compression != 0 || (!palettised && !direct)) return kDibUnconvertible;
    if (width <= 0 || height <= 0) return kDibUnconvertible;
    // The packed result must stay addressable by the 32-bit sizes of the record and of OpenGL.
    if ((uint64_t)width * (uint64_t)height * 3 > (uint64_t)INT32_MAX) return kDibTooLarge;

    if (headerSize == 12 || clrUsed == 0) clrUsed = palettised ? (uint64_t)1 << bits : 0;
    uint64_t tableStart = start + headerSize;
    uint64_t tableEnd = tableStart + clrUsed * layout->entrySize;
    if (tableEnd > size) return kDibUnreadable;
    if (!hasFileHeader) pixelOffset = tableEnd;
    // Pixels that overlap the headers or the colour table are a corrupt file, not a picture.
    if (pixelOffset < tableEnd) return kDibUnconvertible;

    uint64_t stride = ((uint64_t)width * bits + 31) / 32 * 4;
    if (pixelOffset > size) return kDibUnreadable;
    uint64_t available = size - pixelOffset;
    if (stride > available / (uint64_t)height) return kDibUnreadable;

    layout->width = (int32_t)width;
    layout->height = (int32_t)height;
    layout->tableStart = tableStart;
    layout->tableCount = clrUsed;
    layout->bitsStart = pixelOffset;
    layout->stride = stride;
    return kDibOk;
}

// Zero when a palette index lies past the colour table.
static int ConvertDib(const unsigned char* data, const DibLayout* layout, unsigned char* out) {
    const unsigned char* table = data + layout->tableStart;
    for (int32_t y = 0; y < layout->height; ++y) {
        const unsigned char* row = data + layout->bitsStart + (uint64_t)y * layout->stride;
        for (int32_t x = 0; x < layout->width; ++x) {
            const unsigned char* bgr;
            unsigned char expanded[3];
            switch (layout->bitCount) {
            case 1:
            case 4:
            case 8: {
                uint64_t bitPos = (uint64_t)x * layout->bitCount;
                uint32_t shift = 8 - layout->bitCount - (uint32_t)(bitPos % 8);
                uint32_t index = (row[bitPos / 8] >> shift) & ((1u << layout->bitCount) - 1);
                if (index >= layout->tableCount) return 0;
                bgr = table + (uint64_t)index * layout->entrySize;
                break;
            }
            case 16: {
                uint32_t v = ReadU16(row + (uint64_t)x * 2);
                // Five bits per channel, widened so that 31 becomes 255.
                for (int c = 0; c < 3; ++c) {
                    uint32_t five = (v >> (5 * c)) & 31;
                    expanded[c] = (unsigned char)((five << 3) | (five >> 2));
                }
                bgr = expanded;
                break;
            }
            case 24: bgr = row + (uint64_t)x * 3; break;
            default: bgr = row + (uint64_t)x * 4; break;
            }
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            out += 3;
        }
    }
    return 1;
}

RgbImage* LoadDibFile(const char* name) {
    uint64_t fileSize = 0;
    FILE* file = OpenRegularFile(name, &fileSize);
    unsigned char headers[kHeadersSize];
    size_t headersSize = fileSize < kHeadersSize ? (size_t)fileSize : (size_t)kHeadersSize;
    // An empty file cannot be read, like one that cannot be opened.
    if (!file || fileSize == 0 || fread(headers, 1, headersSize, file) != headersSize) {
        if (file) fclose(file);
        ShowOpenError(name ? name : "");
        return NULL;
    }

    // The headers say how many bytes the picture takes, and these are checked against the file's size
    // first: no more than that is ever read, or allocated.
    DibLayout layout;
    DibError error = ParseDib(headers, fileSize, &layout);
    unsigned char* data = NULL;
    if (error == kDibOk) {
        uint64_t needed = layout.bitsStart + layout.stride * (uint64_t)layout.height;
        size_t kept = needed < headersSize ? (size_t)needed : headersSize;
        data = needed <= SIZE_MAX ? (unsigned char*)malloc((size_t)needed) : NULL;
        if (!data) {
            error = kDibTooLarge;
        } else {
            memcpy(data, headers, kept);
            // A file that has shrunk since its size was taken cannot be read.
            if (fread(data + kept, 1, (size_t)needed - kept, file) != (size_t)needed - kept) error = kDibUnreadable;
        }
    }
    fclose(file);

    RgbImage* image = NULL;
    unsigned char* pixels = NULL;
    if (error == kDibOk) {
        image = (RgbImage*)malloc(sizeof(RgbImage));
        pixels = (unsigned char*)malloc((size_t)layout.width * (size_t)layout.height * 3);
        if (!image || !pixels)
            error = kDibTooLarge;
        else if (!ConvertDib(data, &layout, pixels))
            error = kDibUnconvertible;
    }
    free(data);

    if (error != kDibOk) {
        free(pixels);
        free(image);
        switch (error) {
        case kDibUnreadable: ShowOpenError(name); break;
        case kDibUnknown: ShowLoaderError(kUnknownFormat); break;
        case kDibTooLarge: ShowLoaderError(kOutOfMemory); break;
        default: ShowLoaderError(kConversionError); break;
        }
        return NULL;
    }
    image->width = layout.width;
    image->height = layout.height;
    image->pixels = pixels;
    return image;
}
