// Fuzz target for the bitmap loader: any bytes as the file, the fake message box, and the loader's promises.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "scene/scene.h"
#include "tests/support/fake_win32.h"

static std::string s_path;

static void RemoveFile() { unlink(s_path.c_str()); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The loader reads a named file, so each input is written to one first: in memory when possible.
    const char* dir = getenv("TMPDIR");
    if (!dir || !*dir) dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(dir) + "/dib-fuzz-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) abort();
    close(fd);
    s_path = pattern;
    atexit(RemoveFile);
    return 0;
}

static bool IsLoaderMessage(const std::string& text) {
    return text == "Failed to open DIB file " + s_path + ".\n" || text == "Unknown DIB file format." ||
           text == "Out of memory." || text == "Image file conversion error.";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen(s_path.c_str(), "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    if (fclose(file) != 0) abort();

    ResetFakeWin32();
    RgbImage* image = LoadDibFile(s_path.c_str());

    if (!image) {
        // A refusal is exactly one of the four boxes.
        if (g_fake.boxes.size() != 1 || g_fake.boxes[0].caption != "Error" || g_fake.boxes[0].type != MB_OK ||
            !IsLoaderMessage(g_fake.boxes[0].text))
            abort();
        return 0;
    }
    if (!g_fake.boxes.empty() || image->width <= 0 || image->height <= 0 || !image->pixels) abort();
    // Touch every byte the record promises, so a short buffer shows under AddressSanitizer.
    unsigned sum = 0;
    size_t bytes = (size_t)image->width * (size_t)image->height * 3;
    for (size_t i = 0; i < bytes; ++i) sum += image->pixels[i];
    if (sum == 0xFFFFFFFFu) fprintf(stderr, "%u\n", sum);
    free(image->pixels);
    free(image);
    return 0;
}
