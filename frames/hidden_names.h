// galaxy-frames' one pattern for the hidden names it makes in folders it may share with other runs and
// other machines: ".galaxy-frames-HOST-PID-WHAT-XXXXXX", made exclusively and read back.
#pragma once

#include <stddef.h>

#include <string>

// A hidden name read back: the host as the run's machine calls itself, its process id and what it holds.
struct HiddenName {
    std::string host;
    long pid;
    std::string what;
};

// The host name in the characters a name may carry: letters, digits and dots stay, every other byte
// (the separator '-' among them) becomes '_' and two lowercase hex digits. Never empty.
std::string EscapeHostName(const char* host);

// The escaped name read back. Zero when it is not one that EscapeHostName gives.
int UnescapeHostName(const std::string& escaped, std::string* host);

// This machine's name, escaped.
std::string OwnHostName();

// ".galaxy-frames-HOST-PID-WHAT-": the name's fixed part for this process. WHAT is lowercase letters.
std::string HiddenNamePrefix(const char* what);

// Reads a file name of the pattern back, the host unescaped. Zero for a name that does not parse.
int ParseHiddenName(const char* name, HiddenName* parsed);

// Makes a new folder of the pattern in `parent` (mkdtemp: never one that exists already) and gives its
// path. Zero on failure, with errno set.
int MakeHiddenFolder(const std::string& parent, const char* what, std::string* path);
