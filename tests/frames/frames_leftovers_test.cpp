// What a galaxy-frames run that is killed leaves: no process of it within moments, and hidden files that
// the next run in that folder removes, while it keeps those of runs that still live.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/frames/run_tool.h"

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// The processes of a run started in a session of its own: the coordinator, its workers and their ffmpegs,
// whoever has adopted them. Zombies have ended and are not counted.
std::vector<pid_t> ProcessesOfSession(pid_t session) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) {
        return found;
    }
    for (struct dirent* entry; (entry = readdir(proc));) {
        pid_t pid = atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        // "PID (NAME) STATE PPID PGRP SESSION ...", the name in brackets that may hold anything.
        std::string stat = ReadWholeFile(fs::path("/proc") / entry->d_name / "stat");
        size_t close = stat.rfind(')');
        char state = 0;
        long parent = 0, group = 0, itsSession = 0;
        if (close != std::string::npos &&
            sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &itsSession) == 4 &&
            state != 'Z' && itsSession == session) {
            found.push_back(pid);
        }
    }
    closedir(proc);
    return found;
}

// The hidden entries of a folder, "." and ".." aside.
std::vector<std::string> Hidden(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.') {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool HasFileStarting(const fs::path& folder, const std::string& start, bool inHidden) {
    // The run adds and removes files as it is looked at: a step that finds its file gone ends the look there,
    // and the caller looks again.
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        bool hidden = entry->path().parent_path().filename().string()[0] == '.';
        if (entry->is_regular_file(error) && name.rfind(start, 0) == 0 && hidden == inHidden) {
            return true;
        }
    }
    return false;
}

struct KillCase {
    const char* what;
    int video;  // a video beside the others; else PNG files into out/
};

// Many chunks for each worker, which holds in its second, so that the coordinator is killed mid-chunk.
std::vector<std::string> KilledArguments(const KillCase& c, const fs::path& work) {
    std::vector<std::string> arguments = {"--seed", "58258", "--frames", "3000", "--size", "320x240", "--jobs", "3"};
    if (c.video) {
        arguments.insert(arguments.end(), {"--rate", "20", "--video", (work / "run.mp4").string()});
    } else {
        arguments.insert(arguments.end(), {"--out", (work / "out").string()});
    }
    return arguments;
}

// Starts the run, kills its coordinator with SIGKILL mid-chunk, and gives the seconds until no process of
// the run is left, waiting for at most `bound` seconds; -1 when some are left then. `left` gets them.
double KillMidChunk(const KillCase& c, const fs::path& work, double bound, std::vector<pid_t>* left) {
    RunningTool running = StartTool(KilledArguments(c, work), "", nullptr, HoldAfter(1), [] { setsid(); });
    // Bounded only so that a tool that never gets there fails the test instead of hanging it.
    for (int i = 0; i < 30000; ++i) {
        if ((c.video ? HasFileStarting(work, "chunk-", true) : HasFileStarting(work / "out", "frame-", false)) &&
            ProcessesOfSession(running.pid).size() >= 4) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(ProcessesOfSession(running.pid).size(), 4u) << "the coordinator and its three workers";
    kill(running.pid, SIGKILL);
    Clock::time_point killed = Clock::now();
    WaitForTool(running);
    double seconds = -1;
    while (std::chrono::duration<double>(Clock::now() - killed).count() < bound) {
        *left = ProcessesOfSession(running.pid);
        if (left->empty()) {
            seconds = std::chrono::duration<double>(Clock::now() - killed).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A failed test leaves nothing running either.
    for (pid_t pid : *left) {
        kill(pid, SIGKILL);
    }
    return seconds;
}

const KillCase kKillCases[] = {{"a video of three workers", 1}, {"PNG files of three workers", 0}};

TEST(FramesLeftovers, AKilledCoordinatorLeavesNoProcessOfItsRunWithinTwoSeconds) {
    for (const KillCase& c : kKillCases) {
        SCOPED_TRACE(c.what);
        fs::path work = MakeTempFolder();
        std::vector<pid_t> left;
        double seconds = KillMidChunk(c, work, 2, &left);
        EXPECT_GE(seconds, 0) << left.size() << " processes of the run left after 2 s";
        printf("%s: the last process of the run ended %.3f s after its coordinator was killed\n", c.what, seconds);
        fs::remove_all(work);
    }
}

// Another host's run: a folder of the pattern whose lock another process holds.
struct LockHolder {
    pid_t pid;
    fs::path folder;
};

LockHolder HoldForeignFolder(const fs::path& parent) {
    fs::path folder = parent / ".galaxy-frames-node_2d7-77-run-Abc123";
    fs::create_directory(folder);
    std::ofstream(folder / "lock") << "node_2d7 77\n";
    std::ofstream(folder / "chunk-000001.mp4") << "frames";
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        int lock = open((folder / "lock").c_str(), O_RDONLY);
        char got = lock >= 0 && flock(lock, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &got, 1) == 1) {
            pause();
        }
        _exit(1);
    }
    close(ready[1]);
    char got = 0;
    EXPECT_EQ(read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    close(ready[0]);
    return LockHolder{child, folder};
}

// With a live run in `folder`: a run killed there, and the next one, which removes what the killed one
// left and keeps the live run's files and those under a held lock.
void KillAndRunAgain(const KillCase& c, const fs::path& work, const fs::path& folder) {
    // The live run's own folder, once its probe's folder has gone.
    auto made = [&]() {
        std::vector<std::string> names = Hidden(folder);
        return names.size() == 1 && names[0].find("-run-") != std::string::npos;
    };
    for (int i = 0; i < 30000 && !made(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<std::string> alive = Hidden(folder);
    ASSERT_TRUE(made()) << "the live run's folder";
    std::vector<pid_t> left;
    ASSERT_GE(KillMidChunk(c, work, 5, &left), 0);
    std::vector<std::string> dead;
    for (const std::string& name : Hidden(folder)) {
        if (name != alive[0]) {
            dead.push_back(name);
        }
    }
    ASSERT_FALSE(dead.empty()) << "the killed run left no hidden file";
    LockHolder holder = HoldForeignFolder(folder);
    std::vector<std::string> next = {"--seed", "2", "--frames", "40", "--size", "64x48"};
    if (c.video) {
        next.insert(next.end(), {"--rate", "20", "--video", (work / "next.mp4").string()});
    } else {
        next.insert(next.end(), {"--out", folder.string()});
    }
    ToolRun run = RunTool(next);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& name : dead) {
        EXPECT_FALSE(fs::exists(folder / name)) << name;
        EXPECT_NE(run.err.find("galaxy-frames: removed " + (folder / name).string() + ", left by process "),
                  std::string::npos)
            << name << " in " << run.err;
    }
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), (long)dead.size()) << run.err;
    EXPECT_TRUE(fs::exists(folder / alive[0] / "lock")) << "the live run's " << alive[0];
    EXPECT_TRUE(fs::exists(holder.folder / "chunk-000001.mp4"));
    kill(holder.pid, SIGKILL);
    waitpid(holder.pid, nullptr, 0);
}

TEST(FramesLeftovers, TheNextRunRemovesAKilledRunsHiddenFilesAndKeepsLiveOnes) {
    for (const KillCase& c : kKillCases) {
        SCOPED_TRACE(c.what);
        fs::path work = MakeTempFolder();
        fs::path folder = c.video ? work : work / "out";
        fs::create_directories(folder);
        // A second render still running there, started first, since it too removes what it finds of ended runs.
        RunningTool live = StartTool({"--seed", "1", "--frames", "1000", "--size", "64x48", "--jobs", "1", "--video",
                                      (folder / "live.mp4").string()},
                                     "", nullptr, HoldAfter(1));
        KillAndRunAgain(c, work, folder);
        kill(live.pid, SIGTERM);
        EXPECT_EQ(WaitForTool(live).status, 128 + SIGTERM);
        fs::remove_all(work);
    }
}

}  // namespace
