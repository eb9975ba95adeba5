// What the frames tests share: galaxy-frames run as a child process, ffmpeg's tools, and the files they read or leave.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frames/temp_folder.h"

struct ToolRun {
    int status;  // the exit status, or -1 when it did not exit by itself
    std::string out;
    std::string err;
};

struct RunningTool {
    pid_t pid;
    std::filesystem::path outputs;  // where its standard output and error go
};

// Starts the tool without waiting. cwd empty: the test's own; path non-null: PATH for the child;
// each of `environment` is a NAME=value added to the child's environment; `inChild`, when given, runs in
// the child just before the tool starts (limits, another standard output); `tool`: another copy of it.
inline RunningTool StartTool(const std::vector<std::string>& arguments, const std::string& cwd = "",
                             const char* path = nullptr, const std::vector<std::string>& environment = {},
                             const std::function<void()>& inChild = {}, const std::string& tool = GALAXY_FRAMES) {
    std::filesystem::path outputs = MakeTempFolder();
    std::string outFile = (outputs / "out").string();
    std::string errFile = (outputs / "err").string();
    pid_t child = fork();
    if (child == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (path) {
            setenv("PATH", path, 1);
        }
        for (const std::string& setting : environment) {
            size_t equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        if (inChild) {
            inChild();
        }
        std::vector<char*> argv;
        std::string program = tool;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return RunningTool{child, outputs};
}

inline ToolRun WaitForTool(const RunningTool& running) {
    int status = 0;
    waitpid(running.pid, &status, 0);
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(running.outputs / "out"),
                ReadWholeFile(running.outputs / "err")};
    std::filesystem::remove_all(running.outputs);
    return run;
}

// The environment of the tool's test hook: each drawing process that has finished `chunks` chunks of its own
// holds still in its next one until a stop signal, or SIGUSR1 lets it go on.
inline std::vector<std::string> HoldAfter(int chunks) {
    return {"GALAXY_FRAMES_TEST_HOLD_AFTER_CHUNKS=" + std::to_string(chunks)};
}

// What a command (ffmpeg, ffprobe) wrote to its standard output; the command's words are the test's own.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, got);
    }
    pclose(pipe);
    return out;
}

// A path as ffmpeg's word for a file, quoted for the shell.
inline std::string Quoted(const std::filesystem::path& path) { return "'file:" + path.string() + "'"; }

// The decoded frames' digests, one line a frame, without ffmpeg's header or timestamps; `pixels`
// converts them first (rgb24 compares a video with PNG files), `format` names the input's.
inline std::string DecodedFrames(const std::string& input, const char* pixels = nullptr, const char* format = "") {
    std::string command = std::string("ffmpeg -v error ") + format + " -i " + input +
                          (pixels ? std::string(" -pix_fmt ") + pixels : "") +
                          " -f framemd5 - | grep -v '^#' | awk -F, '{ print $NF }'";
    return CommandOutput(command);
}

inline size_t Lines(const std::string& text) { return (size_t)std::count(text.begin(), text.end(), '\n'); }

inline ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& cwd = "",
                       const char* path = nullptr, const std::vector<std::string>& environment = {},
                       const std::function<void()>& inChild = {}, const std::string& tool = GALAXY_FRAMES) {
    return WaitForTool(StartTool(arguments, cwd, path, environment, inChild, tool));
}

// Every entry of a run's folder, sorted: what is left of it is what a reader of the folder sees.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The scenarios' known state hashes in `file` (tests/sim/known_hashes.txt): SEED FRAME -> "FRAME HASH", the
// line that --hash prints for that frame.
inline std::map<std::pair<int, int>, std::string> KnownHashes(const std::filesystem::path& file) {
    std::map<std::pair<int, int>, std::string> known;
    std::istringstream lines(ReadWholeFile(file));
    std::string line;
    while (std::getline(lines, line)) {
        int seed = 0, frame = 0;
        char hash[32];
        if (sscanf(line.c_str(), "%d %d %31s", &seed, &frame, hash) == 3) {
            known[{seed, frame}] = std::to_string(frame) + " " + hash;
        }
    }
    return known;
}

// A stand-in for ffmpeg that takes a little of the frames and gives up.
const char* const kFfmpegGivingUp = "#!/bin/sh\nhead -c 20000 >/dev/null\nexit 1\n";

// Writes `script` as folder/ffmpeg and gives a PATH that finds it first, then the system's tools.
inline std::string PathWithFfmpeg(const std::filesystem::path& folder, const std::string& script) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ffmpeg") << script;
    std::filesystem::permissions(folder / "ffmpeg", std::filesystem::perms::owner_all);
    return folder.string() + ":/usr/bin:/bin";
}

// The names in a folder, as text: "" when it is empty.
inline std::string Listing(const std::filesystem::path& folder) {
    std::string names;
    for (const std::string& name : FolderNames(folder)) {
        names += (names.empty() ? "" : " ") + name;
    }
    return names;
}

// A copy of the tool alone in `folder`, with no star picture beside it nor in an installed tree: the
// build's own finds the one placed beside it.
inline std::filesystem::path LoneToolCopy(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(GALAXY_FRAMES, folder / "galaxy-frames");
    return folder / "galaxy-frames";
}
