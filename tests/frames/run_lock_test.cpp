// The runs' locks: a hidden folder held for as long as its run lives, the leftovers a later run removes
// and the ones it keeps, and a resumable folder that one live run at a time may use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "frames/hidden_names.h"
#include "frames/run_lock.h"
#include "tests/frames/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Another process, standing for another run: it holds the flock on `path` until Let() ends it.
struct Holder {
    pid_t pid = -1;
    int hold = -1;  // closing it lets the holder end
};

Holder HoldLock(const fs::path& path) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) {
        return Holder();
    }
    pid_t child = fork();
    if (child == 0) {
        close(hold[1]);
        int lock = open(path.c_str(), O_RDONLY);
        char got = lock >= 0 && flock(lock, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &got, 1) != 1 || read(hold[0], &got, 1) < 0) {
            _exit(1);
        }
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char got = 0;
    EXPECT_EQ(read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y') << path;
    close(ready[0]);
    return Holder{child, hold[1]};
}

void Let(Holder* holder) {
    close(holder->hold);
    waitpid(holder->pid, nullptr, 0);
}

// Whether another process can take the lock on `path` now.
bool Free(const fs::path& path) {
    pid_t child = fork();
    if (child == 0) {
        int lock = open(path.c_str(), O_RDONLY);
        _exit(lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run that made its folder, wrote a chunk into it and ended without removing it, as a killed run does.
fs::path EndedRunsFolder(const fs::path& parent) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    pid_t child = fork();
    if (child == 0) {
        RunFolder folder;
        if (!OpenRunFolder(parent.string(), "run", &folder)) {
            _exit(1);
        }
        std::ofstream(folder.path + "/chunk-000000.mp4") << "frames";
        ssize_t written = write(ends[1], folder.path.data(), folder.path.size());
        _exit(written == (ssize_t)folder.path.size() ? 0 : 1);
    }
    close(ends[1]);
    char path[4096];
    ssize_t got = read(ends[0], path, sizeof path);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    return got > 0 ? fs::path(std::string(path, (size_t)got)) : fs::path();
}

// A folder of the pattern made by hand, as another host's run would leave it.
fs::path MadeFolder(const fs::path& parent, const char* name, const char* lockText) {
    fs::path folder = parent / name;
    fs::create_directory(folder);
    if (lockText) {
        std::ofstream(folder / "lock") << lockText;
    }
    std::ofstream(folder / "chunk-000003.mp4") << "frames";
    return folder;
}

TEST(RunLock, ARunsFolderIsHeldUntilItIsClosedAndThenGone) {
    fs::path work = MakeTempFolder();
    RunFolder folder;
    ASSERT_TRUE(OpenRunFolder(work.string(), "run", &folder));
    HiddenName parsed;
    ASSERT_TRUE(ParseHiddenName(fs::path(folder.path).filename().c_str(), &parsed));
    EXPECT_EQ(ReadWholeFile(fs::path(folder.path) / "lock"),
              EscapeHostName(parsed.host.c_str()) + " " + std::to_string(getpid()) + "\n");
    EXPECT_FALSE(Free(fs::path(folder.path) / "lock"));
    std::ofstream(folder.path + "/chunk-000000.mp4") << "frames";
    std::ofstream(folder.path + "/video-1.mp4") << "unfinished";
    CloseRunFolder(&folder);
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(folder.lock, -1);
    EXPECT_TRUE(folder.path.empty());
    fs::remove_all(work);
}

TEST(RunLock, ASweepRemovesEndedRunsOnlyAndSaysWhich) {
    fs::path work = MakeTempFolder();
    fs::path ended = EndedRunsFolder(work);
    ASSERT_FALSE(ended.empty());
    // Another host's run, ended: its lock is free, as this host sees it on the shared folder.
    fs::path otherEnded = MadeFolder(work, ".galaxy-frames-node_2d07-14-run-Qw3rty", "node_2d07 14\n");
    RunFolder live;
    ASSERT_TRUE(OpenRunFolder(work.string(), "run", &live));
    fs::path otherLive = MadeFolder(work, ".galaxy-frames-node_2d07-14-run-As4fgh", "node_2d07 14\n");
    Holder holder = HoldLock(otherLive / "lock");
    struct Kept {
        const char* why;
        fs::path path;
    };
    std::vector<Kept> kept = {
        {"a live run's", live.path},
        {"one whose lock another process holds", otherLive},
        {"no lock file", MadeFolder(work, ".galaxy-frames-node-14-run-Zx5cvb", nullptr)},
        {"a lock file still empty: a run making it", MadeFolder(work, ".galaxy-frames-node-14-run-Zx6cvb", "")},
        {"a lock file naming another run", MadeFolder(work, ".galaxy-frames-node-14-run-Zx7cvb", "node 15\n")},
        {"a lock file naming another host", MadeFolder(work, ".galaxy-frames-node-14-run-Zx8cvb", "edon 14\n")},
        {"a name that does not parse", MadeFolder(work, ".galaxy-frames-14.parts", "node 14\n")},
        {"a resumable folder", MadeFolder(work, "run.mp4.parts", "node 14\n")},
        {"a folder in it", MadeFolder(work, ".galaxy-frames-node-14-run-Zx9cvb", "node 14\n")},
        {"a lock that is a link", MadeFolder(work, ".galaxy-frames-node-14-run-Zx0cvb", nullptr)},
        {"a file, not a folder", work / ".galaxy-frames-node-14-run-Zy1cvb"},
    };
    fs::create_directory(work / ".galaxy-frames-node-14-run-Zx9cvb" / "inner");
    fs::create_symlink(otherEnded / "lock", work / ".galaxy-frames-node-14-run-Zx0cvb" / "lock");
    std::ofstream(work / ".galaxy-frames-node-14-run-Zy1cvb") << "node 14\n";
    testing::internal::CaptureStderr();
    int removed = SweepLeftovers(work.string());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_FALSE(fs::exists(otherEnded));
    HiddenName parsed;
    ASSERT_TRUE(ParseHiddenName(ended.filename().c_str(), &parsed));
    std::string ownHost = parsed.host;
    // One line each, in the order the folder lists them.
    EXPECT_NE(said.find("galaxy-frames: removed " + otherEnded.string() +
                        ", left by process 14 on host node-07, which has ended\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("galaxy-frames: removed " + ended.string() + ", left by process " + std::to_string(parsed.pid) +
                        " on host " + ownHost + ", which has ended\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    for (const Kept& k : kept) {
        EXPECT_TRUE(fs::exists(k.path)) << k.why;
    }
    EXPECT_TRUE(fs::exists(fs::path(live.path) / "lock"));
    EXPECT_TRUE(fs::exists(otherLive / "chunk-000003.mp4"));
    Let(&holder);
    CloseRunFolder(&live);
    fs::remove_all(work);
}

TEST(RunLock, AResumableFolderIsOneLiveRunsAndNamesItToAnother) {
    fs::path work = MakeTempFolder();
    fs::path parts = work / "run.mp4.parts";
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    pid_t first = fork();
    if (first == 0) {
        close(hold[1]);
        RunFolder held;
        std::string holder;
        char got = LockResumeFolder(parts.string(), &held, &holder) ? 'y' : 'n';
        if (write(ready[1], &got, 1) != 1 || read(hold[0], &got, 1) < 0) {
            _exit(1);
        }
        // Done: the folder goes while its lock is held, as a finished run removes it.
        CloseRunFolder(&held);
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    RunFolder second;
    std::string holder;
    EXPECT_FALSE(LockResumeFolder(parts.string(), &second, &holder));
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(holder, "process " + std::to_string(first) + " on host " + host);
    EXPECT_EQ(second.lock, -1);
    close(hold[1]);
    waitpid(first, nullptr, 0);
    EXPECT_FALSE(fs::exists(parts));
    ASSERT_TRUE(LockResumeFolder(parts.string(), &second, &holder)) << strerror(errno);
    EXPECT_EQ(holder, "");
    EXPECT_EQ(ReadWholeFile(parts / "lock"), OwnHostName() + " " + std::to_string(getpid()) + "\n");
    EXPECT_FALSE(Free(parts / "lock"));
    // An interrupted run keeps the folder for the next, which takes the same lock file.
    ReleaseRunFolder(&second);
    EXPECT_TRUE(Free(parts / "lock"));
    ASSERT_TRUE(LockResumeFolder(parts.string(), &second, &holder));
    ReleaseRunFolder(&second);
    fs::remove_all(work);
}

}  // namespace
