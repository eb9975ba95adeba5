// Whole-file writes of the frames, and the names that make them sort.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "tools/frames/frames.h"

// The test hook GALAXY_FRAMES_TEST_DISK_BYTES makes the run's files share a disk of that many bytes:
// the write that would pass it fails as a full disk does. -1 when unset.
static long long ReadTestDiskBytes() {
    const char* text = getenv("GALAXY_FRAMES_TEST_DISK_BYTES");
    return text && text[0] ? atoll(text) : -1;
}

// Read once, by whichever encoder thread comes first: a local static's initialisation is made once for all threads.
static long long TestDiskBytes() {
    static const long long bytes = ReadTestDiskBytes();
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
