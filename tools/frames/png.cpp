// PNG encoding of read-back frames through libpng, whole-file writes, and the names that make frames sort.
#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <vector>

#include "tools/frames/frames.h"

static void AppendPngBytes(png_structp png, png_bytep data, png_size_t size) {
    std::vector<unsigned char>* out = (std::vector<unsigned char>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + size);
}

static void FlushNothing(png_structp) {}

int EncodeFramePng(const unsigned char* pixels, int width, int height, FramePixels order,
                   std::vector<unsigned char>* out) {
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows((size_t)height);
    for (int y = 0; y < height; ++y) {
        rows[(size_t)y] = (png_bytep)(pixels + (size_t)(height - 1 - y) * (size_t)width * 4);
    }
    int ok = 0;
    // libpng reports its errors by jumping back here.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, out, AppendPngBytes, FlushNothing);
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The frames are black but for small sprites: unfiltered rows keep the black as long runs of
        // zeros, which run-length deflate codes fastest and smallest (sub, up and paeth break the runs
        // up, and trying every filter per row is what made writing cost more than drawing).
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_strategy(png, Z_RLE);
        png_set_compression_level(png, 1);
        // Fewer, larger IDAT chunks; the size is fixed, so the bytes do not depend on anything else.
        png_set_compression_buffer_size(png, 1 << 17);
        png_write_info(png, info);
        if (order == kFrameBgra) {
            png_set_bgr(png);
        }
        // The alpha GL reads back is the clear colour's blended with the stars': no picture in it.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = 1;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

// The test hook GALAXY_FRAMES_TEST_DISK_BYTES makes the run's files share a disk of that many bytes:
// the write that would pass it fails as a full disk does. Read once; -1 when unset.
static long long TestDiskBytes() {
    static long long bytes = -2;
    if (bytes == -2) {
        const char* text = getenv("GALAXY_FRAMES_TEST_DISK_BYTES");
        bytes = text && text[0] ? atoll(text) : -1;
    }
    return bytes;
}

static std::atomic<long long> s_bytesWritten(0);

int WriteWholeFile(const char* path, const unsigned char* data, size_t size) {
    long long disk = TestDiskBytes();
    int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        return 0;
    }
    size_t written = 0;
    while (written < size) {
        size_t chunk = size - written;
        if (disk >= 0) {
            long long before = s_bytesWritten.fetch_add((long long)chunk);
            if (before + (long long)chunk > disk) {
                close(file);
                errno = ENOSPC;
                return 0;
            }
        }
        ssize_t done = write(file, data + written, chunk);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            int reason = done < 0 ? errno : ENOSPC;
            close(file);
            errno = reason;
            return 0;
        }
        written += (size_t)done;
    }
    if (close(file) != 0) {
        return 0;
    }
    return 1;
}

int WriteFramePng(const char* path, const unsigned char* rgba, int width, int height) {
    std::vector<unsigned char> png;
    if (!EncodeFramePng(rgba, width, height, kFrameRgba, &png)) {
        fprintf(stderr, "galaxy-frames: cannot encode %s\n", path);
        return 0;
    }
    if (!WriteWholeFile(path, png.data(), png.size())) {
        fprintf(stderr, "galaxy-frames: cannot write %s: %s\n", path, strerror(errno));
        return 0;
    }
    return 1;
}

void FrameFileName(char* name, size_t nameSize, int frame, int lastFrame) {
    int digits = 1;
    for (int rest = lastFrame; rest >= 10; rest /= 10) {
        ++digits;
    }
    snprintf(name, nameSize, "frame-%0*d.png", digits < 6 ? 6 : digits, frame);
}
