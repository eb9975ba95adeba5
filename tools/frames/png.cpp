// PNG output of read-back frames through libpng, and the names that make them sort.
#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "tools/frames/frames.h"

int WriteFramePng(const char* path, const unsigned char* rgba, int width, int height) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "galaxy-frames: cannot write %s: %s\n", path, strerror(errno));
        return 0;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows((size_t)height);
    for (int y = 0; y < height; ++y) {
        rows[(size_t)y] = (png_bytep)(rgba + (size_t)(height - 1 - y) * (size_t)width * 4);
    }
    int ok = 0;
    // libpng reports its errors by jumping back here.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Fast compression: mostly black frames shrink well anyway, and writing is most of an export's time.
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        // The alpha GL reads back is the clear colour's blended with the stars': no picture in it.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = 1;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (fclose(file) != 0) {
        ok = 0;
    }
    if (!ok) {
        fprintf(stderr, "galaxy-frames: cannot write %s\n", path);
    }
    return ok;
}

void FrameFileName(char* name, size_t nameSize, int frame, int lastFrame) {
    int digits = 1;
    for (int rest = lastFrame; rest >= 10; rest /= 10) {
        ++digits;
    }
    snprintf(name, nameSize, "frame-%0*d.png", digits < 6 ? 6 : digits, frame);
}
