// galaxy-frames' PNG coder on real frames, beside libpng with the settings that suit these frames best
// (no filter, run-length deflate) and with its defaults (every filter tried, zlib level 1).
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdio.h>
#include <unistd.h>
#include <zlib.h>

#include <vector>

#include "scene/scene.h"
#include "sim/sim.h"
#include "frames/png_coder.h"
#include "frames/headless/headless_gl.h"

namespace {

// Encodes the same rendered frames with the project's own PNG coder and with libpng, and reports
// speed and file size. Draw renders into a DrawnFrame, Frame keeps one for each size, and
// BM_Encode fetches it before its loop, so that no rendering is timed. The pixels are four bytes
// each with the bottom row first, and an empty rgba marks a frame that could not be drawn.
struct DrawnFrame {
    int width;
    int height;
    std::vector<unsigned char> rgba;
};

// Frame 200 of the busiest scenario, four galaxies of about 1,500 stars, as galaxy-frames draws it.
DrawnFrame Draw(int width, int height) {
    DrawnFrame frame{width, height, {}};
    // The directory is changed first, because SetupScene finds its picture relative to it.
    if (chdir(GALAXIES_SOURCE_DIR) != 0 || !OpenHeadlessGl(width, height)) {
        return frame;
    }
    ResizeScene(width, height);
    // A failed set-up leaves rgba empty but still reaches CloseHeadlessGl, so the context is given
    // up before the other size opens its own.
    if (SetupScene()) {
        SeedRandom(58258);
        CreateGalaxySim();
        for (int i = 0; i < 200; ++i) {
            DrawFrame();
        }
        frame.rgba = ReadHeadlessPixels();
    }
    CloseHeadlessGl();
    return frame;
}

// The first call draws both sizes, whichever is asked for; later calls only choose between them.
// Any side other than 640 gets the large frame.
const DrawnFrame& Frame(int side) {
    static const DrawnFrame small = Draw(640, 480);
    static const DrawnFrame large = Draw(1920, 1080);
    return side == 640 ? small : large;
}

// libpng hands its output over in pieces, so each one is added at the end of the vector given to
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    std::vector<unsigned char>* out = (std::vector<unsigned char>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + size);
}

// Given no flush function, libpng would use its default, which treats the io pointer as a FILE;
// here that pointer is a vector.
void FlushNothing(png_structp) {}

int LibpngEncode(const DrawnFrame& frame, int tuned, std::vector<unsigned char>* out) {
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so that a jump back after an error does not skip the vector's
    // destruction.
    std::vector<png_bytep> rows((size_t)frame.height);
    for (int y = 0; y < frame.height; ++y) {
        // PNG rows run from the top down, so the order is turned round: at height 480, row 0
        // points at stored row 479.
        rows[(size_t)y] = (png_bytep)&frame.rgba[(size_t)(frame.height - 1 - y) * (size_t)frame.width * 4];
    }
    int ok = 0;
    // On an error libpng jumps back to this test with a non-zero value, and control falls through
    // to the clean-up with ok still 0.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, out, AppendBytes, FlushNothing);
        png_set_IHDR(png, info, (png_uint_32)frame.width, (png_uint_32)frame.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (tuned) {
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
            png_set_compression_strategy(png, Z_RLE);
        }
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        // Must follow png_write_info: the header then stays plain RGB, while libpng drops the
        // fourth byte of each pixel from the rows.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = 1;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

void Report(benchmark::State& state, const DrawnFrame& frame, size_t bytes) {
    state.counters["file_KB"] = (double)bytes / 1024.0;
    // The benchmark library multiplies this by the iterations and divides by the time, so the
    // pixels of a single frame are given.
    state.counters["pixels_per_s"] = benchmark::Counter((double)frame.width * frame.height,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}

enum Encoder { kCoder, kLibpngRunLength, kLibpngDefaults };

void BM_Encode(benchmark::State& state, Encoder encoder) {
    const DrawnFrame& frame = Frame((int)state.range(0));
    if (frame.rgba.empty()) {
        state.SkipWithError("no headless frame");
        return;
    }
    std::vector<unsigned char> png;
    for (auto _ : state) {
        if (encoder == kCoder) {
            EncodeFramePng(frame.rgba.data(), frame.width, frame.height, kFrameRgba, &png);
        } else {
            LibpngEncode(frame, encoder == kLibpngRunLength, &png);
        }
        benchmark::DoNotOptimize(png.data());
    }
    Report(state, frame, png.size());
}

BENCHMARK_CAPTURE(BM_Encode, coder, kCoder)->Arg(640)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, libpng_run_length, kLibpngRunLength)->Arg(640)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, libpng_defaults, kLibpngDefaults)->Arg(640)->Arg(1920)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
