// galaxy-frames' files: whole-file writes, the frames' names, the output folder and the programs it runs.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Creates or replaces the file with exactly these bytes. Nonzero on success; otherwise errno says why.
int WriteWholeFile(const char* path, const unsigned char* data, size_t size);

// Writes all the bytes to a descriptor, a pipe's or a file's, going on after a signal. Zero when it
// cannot, errno saying why: EPIPE when no one reads the pipe any more.
int WriteAllBytes(int file, const void* data, size_t size);

// Writes RGBA pixels read back from GL (bottom row first) as an 8-bit RGB PNG, top row first.
// Nonzero on success; prints the reason to stderr on failure.
int WriteFramePng(const char* path, const unsigned char* rgba, int width, int height);

// "frame-000042.png": zero-padded to the digits of the last frame, at least six, so names sort.
void FrameFileName(char* name, size_t nameSize, int frame, int lastFrame);

// Makes the folder and its missing parents. Nonzero on success; prints the reason to stderr on failure.
// That it takes files is proven by the run's folder made in it, since permission bits alone say nothing
// when running as root.
int PrepareOutFolder(const char* folder);

// Where `program` is on PATH; empty when it is not.
std::string FindOnPath(const char* program);

// The words as the null-terminated list that posix_spawn takes; the words must outlive it.
std::vector<char*> SpawnArguments(const std::vector<std::string>& words);

// Runs `program` with `words` (its name first), its standard input and error on /dev/null, and gives what
// it wrote to its standard output. Nonzero when it exited with 0.
int RunForOutput(const std::string& program, const std::vector<std::string>& words, std::string* out);

// The same in two steps, so that several programs run at once: started, its output going to a file in
// memory, and then waited for and read.
struct OutputRun {
    pid_t child = -1;
    int file = -1;
};
OutputRun StartForOutput(const std::string& program, const std::vector<std::string>& words);
int FinishOutput(OutputRun* run, std::string* out);

// The path from the working folder's, when it is relative.
std::string AbsolutePath(const std::string& path);

// Makes a new folder of its own in `parent`, named `prefix` and six random letters. Nonzero on success,
// with its path in `folder`; otherwise errno says why.
int MakeOwnFolder(const std::string& parent, const char* prefix, std::string* folder);

// The folder that holds the file `path`: "." when it has no slash, "/" for a file at the top.
std::string FolderOf(const std::string& path);

// The name of the file `path` in its folder: what follows its last slash.
std::string FileNameOf(const std::string& path);

// The part of a video's name that tells ffmpeg its format: the letters and digits after the last dot of
// the file's name. Empty when there is none.
std::string VideoExtension(const char* video);

// A whole file as text; empty when it cannot be read.
std::string ReadWholeText(const std::string& path);

// WriteWholeFile of a text.
int WriteWholeText(const std::string& path, const std::string& text);
