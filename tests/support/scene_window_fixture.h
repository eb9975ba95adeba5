// A fresh run for each window or loop test: the fake platform, the recording GL, every global as at start,
// and a working directory of its own that holds a valid star file unless the test removes it.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/support/dib_writer.h"
#include "tests/support/fake_win32.h"
#include "tests/support/recording_gl.h"
#include "window/window.h"

// A 2 x 2, 24-bit Windows bitmap with a file header: red and white in the bottom row, green and blue above.
inline std::vector<unsigned char> SmallStarBitmap() {
    const Rgb red{255, 0, 0}, white{255, 255, 255}, green{0, 255, 0}, blue{0, 0, 255};
    return EncodeDib(TestPicture{2, 2, {red, white, green, blue}}, DibForm{});
}

inline void ResetProgramGlobals() {
    g_instance = nullptr;
    g_window = nullptr;
    g_deviceContext = nullptr;
    g_renderContext = nullptr;
    memset(&g_pixelFormat, 0, sizeof(g_pixelFormat));
    g_fullscreen = true;
    memset(g_keyDown, 0, sizeof(g_keyDown));
    g_windowActive = true;
    g_zoom = -10.0f;
}

class SceneWindowTest : public ::testing::Test {
  protected:
    std::filesystem::path previousDir;
    std::filesystem::path dir;

    void SetUp() override {
        ResetFakeWin32();
        ResetRecordingGl();
        g_glRecording = true;
        ResetProgramGlobals();
        std::string pattern = (std::filesystem::temp_directory_path() / "galaxies-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        WriteStarFile(SmallStarBitmap());
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::current_path(previousDir, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    void WriteStarFile(const std::vector<unsigned char>& bytes) {
        std::filesystem::create_directories(dir / "Data");
        std::ofstream out(dir / "Data" / "Star.bmp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

    void RemoveStarFile() { std::filesystem::remove(dir / "Data" / "Star.bmp"); }
};

// The operations the program called, without what the window procedure passed on to the default one.
inline std::vector<std::string> ProgramCalls(size_t from = 0) {
    std::vector<std::string> names = FakeCallNames();
    std::vector<std::string> kept;
    for (size_t i = from; i < names.size(); ++i)
        if (names[i] != "DefWindowProcA") kept.push_back(names[i]);
    return kept;
}

inline int CountCalls(const std::string& name) {
    int count = 0;
    for (const std::string& call : FakeCallNames()) count += call == name;
    return count;
}

inline bool AllHandlesNull() { return !g_instance && !g_window && !g_deviceContext && !g_renderContext; }
