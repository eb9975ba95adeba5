// galaxy-frames' locks: each run's hidden folders held by flock, the leftovers of ended runs removed, and
// a resumable folder that one live run at a time may use.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frames/run_lock.h"

#include "frames/hidden_names.h"

const char kLockFileName[] = "lock";

static std::string LockPath(const std::string& folder) { return folder + "/" + kLockFileName; }

static std::string OwnHolderLine() { return OwnHostName() + " " + std::to_string((long)getpid()) + "\n"; }

// The lock file's words: the escaped host and the process id. Zero when they are not that.
static int ParseHolderLine(const std::string& text, std::string* host, long* pid) {
    size_t space = text.find(' ');
    if (space == std::string::npos || space == 0 || text.empty() || text.back() != '\n') {
        return 0;
    }
    std::string digits = text.substr(space + 1, text.size() - space - 2);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    *host = text.substr(0, space);
    *pid = atol(digits.c_str());
    return *pid > 0;
}

static std::string ReadLockText(int lock) {
    std::string text;
    char buffer[256];
    ssize_t got = pread(lock, buffer, sizeof buffer, 0);
    if (got > 0) {
        text.assign(buffer, (size_t)got);
    }
    return text;
}

static int WriteHolder(int lock) {
    std::string line = OwnHolderLine();
    return ftruncate(lock, 0) == 0 && pwrite(lock, line.data(), line.size(), 0) == (ssize_t)line.size();
}

int OpenRunFolder(const std::string& parent, const char* what, RunFolder* folder) {
    std::string path;
    if (!MakeHiddenFolder(parent, what, &path)) {
        return 0;
    }
    int lock = open(LockPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Waited for, not tried: only a sweeping run can hold it now, and only for as long as it takes to
    // read the still empty file, which tells it that this folder is being made.
    int locked = lock >= 0 && flock(lock, LOCK_EX) == 0 && WriteHolder(lock);
    if (!locked) {
        int reason = errno;
        if (lock >= 0) {
            unlink(LockPath(path).c_str());
            close(lock);
        }
        rmdir(path.c_str());
        errno = reason;
        return 0;
    }
    folder->path = path;
    folder->lock = lock;
    return 1;
}

int ListFolder(const std::string& folder, std::vector<std::string>* names) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) {
        return 0;
    }
    for (struct dirent* entry; (entry = readdir(listing));) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            names->push_back(entry->d_name);
        }
    }
    closedir(listing);
    return 1;
}

// The files first, the lock file last and then the folder, all while the lock is still held.
static void RemoveLockedFolder(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (name != kLockFileName) {
            unlink((folder + "/" + name).c_str());
        }
    }
    unlink(LockPath(folder).c_str());
    rmdir(folder.c_str());
}

void CloseRunFolder(RunFolder* folder) {
    if (folder->path.empty()) {
        return;
    }
    std::vector<std::string> names;
    ListFolder(folder->path, &names);
    RemoveLockedFolder(folder->path, names);
    ReleaseRunFolder(folder);
}

void ReleaseRunFolder(RunFolder* folder) {
    if (folder->lock >= 0) {
        close(folder->lock);
    }
    folder->lock = -1;
    folder->path.clear();
}

// One leftover: removed when its lock can be taken and all else is as this tool leaves it. Nonzero
// when it was removed.
static int SweepOne(const std::string& parent, const char* name, const HiddenName* parsed) {
    std::string folder = parent + "/" + name;
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return 0;
    }
    int lock = open(LockPath(folder).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) {
        return 0;
    }
    int removed = 0;
    std::string host;
    long pid = 0;
    std::vector<std::string> names;
    int ours = fstat(lock, &status) == 0 && S_ISREG(status.st_mode) && flock(lock, LOCK_EX | LOCK_NB) == 0 &&
               ParseHolderLine(ReadLockText(lock), &host, &pid) && host == EscapeHostName(parsed->host.c_str()) &&
               pid == parsed->pid && ListFolder(folder, &names);
    for (size_t i = 0; ours && i < names.size(); ++i) {
        ours = lstat((folder + "/" + names[i]).c_str(), &status) == 0 && S_ISREG(status.st_mode);
    }
    if (ours) {
        RemoveLockedFolder(folder, names);
        removed = lstat(folder.c_str(), &status) != 0;
        if (removed) {
            fprintf(stderr, "galaxy-frames: removed %s, left by process %ld on host %s, which has ended\n",
                    folder.c_str(), parsed->pid, parsed->host.c_str());
        }
    }
    close(lock);
    return removed;
}

int SweepLeftovers(const std::string& parent) {
    std::vector<std::string> names;
    if (!ListFolder(parent, &names)) {
        return 0;
    }
    int removed = 0;
    for (const std::string& name : names) {
        HiddenName parsed;
        if (ParseHiddenName(name.c_str(), &parsed)) {
            removed += SweepOne(parent, name.c_str(), &parsed);
        }
    }
    return removed;
}

// "process P on host H" from a held lock's file. The holder writes it just after taking the lock, so an
// empty file is read again for a moment.
static std::string DescribeHolder(int lock) {
    std::string host, shown;
    long pid = 0;
    for (int i = 0; i < 50; ++i) {
        if (ParseHolderLine(ReadLockText(lock), &host, &pid) && UnescapeHostName(host, &shown)) {
            return "process " + std::to_string(pid) + " on host " + shown;
        }
        struct timespec pause = {0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return "another run";
}

int LockResumeFolder(const std::string& folder, RunFolder* held, std::string* holder) {
    holder->clear();
    // The run that ends holds the lock while it removes the folder: a lock taken just then is on a file
    // that is gone, and is taken again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            return 0;
        }
        int lock = open(LockPath(folder).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (lock < 0) {
            if (errno == ENOENT) {
                continue;
            }
            return 0;
        }
        if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
            int reason = errno;
            if (reason == EWOULDBLOCK) {
                *holder = DescribeHolder(lock);
            }
            close(lock);
            errno = reason;
            return 0;
        }
        struct stat locked, named;
        if (fstat(lock, &locked) == 0 && stat(LockPath(folder).c_str(), &named) == 0 && locked.st_ino == named.st_ino &&
            locked.st_dev == named.st_dev) {
            if (!WriteHolder(lock)) {
                int reason = errno;
                close(lock);
                errno = reason;
                return 0;
            }
            held->path = folder;
            held->lock = lock;
            return 1;
        }
        close(lock);
    }
    errno = EAGAIN;
    return 0;
}
