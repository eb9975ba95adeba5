// galaxy-frames' video: ffmpeg, spawned with the kept frames on its input, writing a file of the run's own beside the
// video.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frames/video.h"

#include "frames/files.h"

int SendVideoFrame(VideoOutput* video, const unsigned char* pixels, size_t size) {
    return WriteAllBytes(video->pipe, pixels, size);
}

static std::string VideoTemporaryPath(const VideoOutput* video) { return video->folder + "/" + video->temporaryName; }

static const char* ShownName(const VideoOutput* video) {
    return (video->shownName.empty() ? video->name : video->shownName).c_str();
}

int PrepareVideoFile(VideoOutput* video, const std::string& name, const std::string& ffmpeg,
                     const std::string& within) {
    video->name = name;
    video->ffmpeg = ffmpeg;
    video->folder = FolderOf(name);
    struct stat status;
    if (stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", ShownName(video), strerror(EISDIR));
        return 0;
    }
    // ffmpeg writes a file in the run's own folder, which takes the video's name only once it is whole: an
    // old file of that name stays as it was until then, and removing the folder removes it. The name is
    // ours alone, so ffmpeg can read neither an option nor a pattern into it, and it keeps the extension
    // that tells the format. Made exclusively and numbered: a process makes one video while ffmpeg may
    // still be finishing the one before, and a resumed run's folder may hold a killed run's.
    static int s_made = 0;
    for (;;) {
        video->temporaryName = (within.empty() ? "" : within + "/") + "video-" + std::to_string(++s_made) + "." +
                               VideoExtension(name.c_str());
        int file = open(VideoTemporaryPath(video).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            close(file);
            return 1;
        }
        if (errno != EEXIST) {
            fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", ShownName(video), strerror(errno));
            video->temporaryName.clear();
            return 0;
        }
    }
}

void DiscardVideoFile(VideoOutput* video) {
    if (!video->temporaryName.empty()) {
        unlink(VideoTemporaryPath(video).c_str());
        video->temporaryName.clear();
    }
}

std::string VideoOutputWord(const VideoOutput* video) { return "file:" + video->temporaryName; }

int StartVideo(VideoOutput* video, const std::vector<std::string>& words) {
    int ends[2];
    video->errors = memfd_create("ffmpeg-errors", MFD_CLOEXEC);
    if (video->errors < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        fprintf(stderr, "galaxy-frames: cannot start ffmpeg: %s\n", strerror(errno));
        return 0;
    }
#ifdef F_SETPIPE_SZ
    // A frame in fewer, larger pieces: the default 64 KiB pipe wakes ffmpeg over a hundred times a frame.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
#endif
    std::vector<char*> arguments = SpawnArguments(words);
    // Spawned, not forked: this process has threads already (Mesa's), and a forked child may only call
    // what is safe in a signal handler. ffmpeg runs in the video's folder, in a process group of its own,
    // so that a Ctrl-C reaches this program alone, which then stops it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, video->errors, 2);
    posix_spawn_file_actions_addchdir_np(&actions, video->folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    int failed = posix_spawn(&child, video->ffmpeg.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (failed) {
        fprintf(stderr, "galaxy-frames: cannot run ffmpeg: %s\n", strerror(failed));
        close(ends[1]);
        return 0;
    }
    video->pipe = ends[1];
    video->process = child;
    return 1;
}

// The last line ffmpeg wrote to its standard error; empty when it wrote none.
static std::string LastVideoError(const VideoOutput* video) {
    std::string text;
    char buffer[4096];
    if (lseek(video->errors, 0, SEEK_SET) == 0) {
        for (ssize_t got; (got = read(video->errors, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, (size_t)got);
            if (text.size() > (1u << 16)) {
                text.erase(0, text.size() - 4096);
            }
        }
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    size_t start = text.find_last_of("\r\n");
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Ends ffmpeg: with its input closed it finishes the file, which then takes the video's name. After a
// failure it is stopped and the unfinished file removed. ffmpeg's status alone says too little: it exits
// with 0 when it could not write the end of the file to a full disk, so anything it says is a failure.
int FinishVideo(VideoOutput* video, bool keep) {
    if (video->process < 0) {
        if (video->errors >= 0) {
            close(video->errors);
            video->errors = -1;
        }
        DiscardVideoFile(video);
        return 1;
    }
    if (!keep) {
        kill(video->process, SIGKILL);
    }
    close(video->pipe);
    video->pipe = -1;
    int status = 0;
    while (waitpid(video->process, &status, 0) < 0 && errno == EINTR) {
    }
    video->process = -1;
    std::string said = LastVideoError(video);
    // ffmpeg's words name the hidden file it wrote: the user knows it by the video's name.
    std::string hidden = "file:" + video->temporaryName;
    for (size_t at; (at = said.find(hidden)) != std::string::npos;) {
        said.replace(at, hidden.size(), ShownName(video));
    }
    close(video->errors);
    video->errors = -1;
    struct stat file;
    int made = WIFEXITED(status) && WEXITSTATUS(status) == 0 && said.empty() &&
               stat(VideoTemporaryPath(video).c_str(), &file) == 0 && file.st_size > 0;
    if (keep && !made) {
        fprintf(stderr, "galaxy-frames: ffmpeg could not make %s%s%s\n", ShownName(video), said.empty() ? "" : ": ",
                said.c_str());
    } else if (!keep && WIFEXITED(status) && !said.empty()) {
        fprintf(stderr, "galaxy-frames: ffmpeg: %s\n", said.c_str());
    }
    if (keep && made && rename(VideoTemporaryPath(video).c_str(), video->name.c_str()) != 0) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", ShownName(video), strerror(errno));
        made = 0;
    }
    if (keep && made) {
        video->temporaryName.clear();
    }
    DiscardVideoFile(video);
    return keep && made;
}
