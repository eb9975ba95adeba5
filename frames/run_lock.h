// galaxy-frames' liveness by lock: a run holds an flock on the file "lock" in each hidden folder it owns for
// as long as it lives, so that a later run removes only the leftovers of runs that have ended.
#pragma once

#include <string>
#include <vector>

// A folder a run holds: its hidden folder, or a resumable VIDEO.parts/. The lock file names the holder
// ("HOST PID", the host escaped), so that a run refused its lock can tell whose it is.
struct RunFolder {
    std::string path;  // empty when there is none
    int lock = -1;     // the descriptor that holds the flock
};

// The lock file's name in every folder a run holds.
extern const char kLockFileName[];

// Makes a folder of the hidden pattern in `parent` and takes its lock. Zero on failure, with errno set.
int OpenRunFolder(const std::string& parent, const char* what, RunFolder* folder);

// Removes the folder with its files (it holds no folders) and only then lets the lock go, so that no
// other run finds it unlocked while it is half removed. Nothing when there is no folder.
void CloseRunFolder(RunFolder* folder);

// Lets the lock go and keeps the folder.
void ReleaseRunFolder(RunFolder* folder);

// Adds the names in a folder, "." and ".." aside, to `names`. Zero when it cannot be read.
int ListFolder(const std::string& folder, std::vector<std::string>* names);

// Removes from `parent` every leftover of the hidden pattern whose lock it can take: a run that has
// ended. Each removal is told on standard error. Any doubt keeps the files: a name that does not parse,
// a folder without its lock file or with anything but files in it, a lock that is held or cannot be
// tried, or a lock file that does not name the run the folder's name does. Gives the folders removed.
int SweepLeftovers(const std::string& parent);

// --resume: makes the resumable folder when it is missing and takes its lock. Zero when it cannot:
// `holder` is then "process P on host H" while another live run holds the lock, or empty after a
// failure that errno tells.
int LockResumeFolder(const std::string& folder, RunFolder* held, std::string* holder);
