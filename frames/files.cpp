// Whole-file writes of the frames, the names that make them sort, the output folder and the programs run.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "frames/files.h"
#include "frames/png_coder.h"

// The test hook GALAXY_FRAMES_TEST_DISK_BYTES makes the run's files share a disk of that many bytes:
// the write that would pass it fails as a full disk does. -1 when unset.
static long long ReadTestDiskBytes() {
    const char* text = getenv("GALAXY_FRAMES_TEST_DISK_BYTES");
    // An empty value counts as unset, while "0" is a disk with no room, on which the first byte
    // written fails.
    return text && text[0] ? atoll(text) : -1;
}

// Read once, by whichever encoder thread comes first: a local static's initialisation is made once for all threads.
static long long TestDiskBytes() {
    static const long long bytes = ReadTestDiskBytes();
    return bytes;
}

// Shared by the encoder threads, hence atomic. It counts only while the test hook is set, and
// nothing lowers it.
static std::atomic<long long> s_bytesWritten(0);

// Zero on failure, with errno holding the reason for the caller's message. What was written by
// then stays at `path`; EncodeFrames, for one, unlinks it.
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
            // The bytes are claimed before they are written, in one atomic step, so two threads
            // cannot both take the last room. With a disk of 1000 and 900 claimed, a chunk of 200
            // makes 1100 and fails.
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
            // close may change errno, so the reason is kept across it. A write that returns 0 sets
            // no errno, so it is reported as a full disk.
            int reason = done < 0 ? errno : ENOSPC;
            close(file);
            errno = reason;
            return 0;
        }
        written += (size_t)done;
    }
    // Some file systems report a failed write only at close, so the file counts as written only
    // after it.
    if (close(file) != 0) {
        return 0;
    }
    return 1;
}

// For a descriptor the caller keeps: it stays open either way, and after a failure part of the
// data may have gone out.
int WriteAllBytes(int file, const void* data, size_t size) {
    const char* bytes = (const char*)data;
    size_t sent = 0;
    while (sent < size) {
        ssize_t written = write(file, bytes + sent, size - sent);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return 0;
        }
        sent += (size_t)written;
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
    // The width comes from the last frame's number, so that names sort in frame order: up to
    // 999999 frame 42 is frame-000042.png, with a last frame of 1234567 it is frame-0000042.png.
    int digits = 1;
    for (int rest = lastFrame; rest >= 10; rest /= 10) {
        ++digits;
    }
    snprintf(name, nameSize, "frame-%0*d.png", digits < 6 ? 6 : digits, frame);
}

int PrepareOutFolder(const char* folder) {
    std::string path = folder;
    // Makes each leading folder in turn: "a/b" makes "a", then "a/b". Starting at 1 keeps the
    // slash of an absolute path from giving an empty prefix.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                fprintf(stderr, "galaxy-frames: cannot make the output folder %s: %s\n", folder, strerror(errno));
                return 0;
            }
        }
    }
    struct stat status;
    // mkdir says EEXIST for a plain file of that name too, so only this check tells that the path
    // is a folder.
    if (stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        fprintf(stderr, "galaxy-frames: cannot write to the output folder %s: %s\n", folder, strerror(ENOTDIR));
        return 0;
    }
    return 1;
}

std::string FindOnPath(const char* program) {
    const char* path = getenv("PATH");
    if (!path) {
        return "";
    }
    std::string folders = path;
    size_t start = 0;
    // `<=` lets an empty last entry be tried: "/usr/bin:" has one at its end. An empty entry means
    // the current folder.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// The dot is looked for after the last slash, so "v1.2/out" has no extension and "a.b.mp4" gives
// "mp4". The case is kept.
std::string VideoExtension(const char* video) {
    const char* base = strrchr(video, '/');
    base = base ? base + 1 : video;
    const char* dot = strrchr(base, '.');
    if (!dot || !dot[1]) {
        return "";
    }
    for (const char* c = dot + 1; *c; ++c) {
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) {
            return "";
        }
    }
    return dot + 1;
}

// A file that cannot be opened gives the same empty text as an empty one.
std::string ReadWholeText(const std::string& path) {
    std::string text;
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return text;
    }
    char buffer[4096];
    for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, (size_t)got);
    }
    close(file);
    return text;
}

int WriteWholeText(const std::string& path, const std::string& text) {
    return WriteWholeFile(path.c_str(), (const unsigned char*)text.data(), text.size());
}

// The pointers lead into `words`, which must stay alive and unchanged until the spawn has
// returned. The null ends the list, as posix_spawn requires.
std::vector<char*> SpawnArguments(const std::vector<std::string>& words) {
    std::vector<char*> arguments;
    for (const std::string& word : words) {
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    return arguments;
}

// The output goes to a file in memory, not a pipe: the program cannot block on a full pipe, so the
// caller may do other work before FinishOutput, which must follow to reap the child and close the
// file.
OutputRun StartForOutput(const std::string& program, const std::vector<std::string>& words) {
    OutputRun run;
    run.file = memfd_create("galaxy-frames-output", MFD_CLOEXEC);
    int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (run.file >= 0 && nothing >= 0) {
        std::vector<char*> arguments = SpawnArguments(words);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made by dup2 lose close-on-exec, so the program gets these three while the
        // originals close at its start.
        posix_spawn_file_actions_adddup2(&actions, nothing, 0);
        posix_spawn_file_actions_adddup2(&actions, run.file, 1);
        posix_spawn_file_actions_adddup2(&actions, nothing, 2);
        if (posix_spawn(&run.child, program.c_str(), &actions, nullptr, arguments.data(), environ) != 0) {
            // Marks that there is no child, so FinishOutput neither waits nor reports success.
            run.child = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    if (nothing >= 0) {
        close(nothing);
    }
    return run;
}

int FinishOutput(OutputRun* run, std::string* out) {
    int status = 0;
    if (run->child > 0) {
        while (waitpid(run->child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    out->clear();
    char buffer[4096];
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // output and must go back first.
    if (run->file >= 0 && lseek(run->file, 0, SEEK_SET) == 0) {
        for (ssize_t got; (got = read(run->file, buffer, sizeof buffer)) > 0;) {
            out->append(buffer, (size_t)got);
        }
    }
    if (run->file >= 0) {
        close(run->file);
    }
    // Ending by a signal counts as failure too; `out` holds what was printed even then.
    return run->child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunForOutput(const std::string& program, const std::vector<std::string>& words, std::string* out) {
    OutputRun run = StartForOutput(program, words);
    return FinishOutput(&run, out);
}

// Only puts the current folder in front: "..", links and doubled slashes stay as they are.
std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

int MakeOwnFolder(const std::string& parent, const char* prefix, std::string* folder) {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-ended copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        return 0;
    }
    *folder = name.data();
    return 1;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".", so climbing an absolute path ends at "/".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
