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
#include "tests/support/fake_win32.h"
#include "tests/support/recording_gl.h"
#include "window/window.h"

// A 2 x 2, 24-bit Windows bitmap with a file header; rows padded to 4 bytes.
inline std::vector<unsigned char> SmallStarBitmap() {
    std::vector<unsigned char> file;
    auto put16 = [&](uint32_t v) { file.push_back(v & 0xff), file.push_back((v >> 8) & 0xff); };
    auto put32 = [&](uint32_t v) { put16(v & 0xffff), put16(v >> 16); };
    const uint32_t rowBytes = 8, pixelBytes = 2 * rowBytes, offset = 14 + 40;
    file.push_back('B');
    file.push_back('M');
    put32(offset + pixelBytes);
    put32(0);
    put32(offset);
    put32(40);
    put32(2);
    put32(2);
    put16(1);
    put16(24);
    put32(0);
    put32(pixelBytes);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    const unsigned char rows[2][8] = {{0, 0, 255, 255, 255, 255, 0, 0}, {0, 255, 0, 255, 0, 0, 0, 0}};
    for (const auto& row : rows) file.insert(file.end(), row, row + 8);
    return file;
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
