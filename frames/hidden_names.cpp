// galaxy-frames' hidden names: one pattern with the host and the process id, made exclusively, read back.
#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "frames/hidden_names.h"

#include "frames/files.h"

// Joins the escaped host name, the process id and a purpose word into a name that can be taken
// apart again, and makes folders under such names. The parts are split at '-': escaping takes each
// dash out of the host, the id is digits and the purpose word is lowercase letters, so a dash
// after the prefix can only be a separator. The reading side checks the parts from left to right
// and fills its result after the last check passes.
static const char kPrefix[] = ".galaxy-frames-";

// MakeOwnFolder's six random characters, which make the name unique where host and process id are not:
// nodes in PID namespaces of their own give their tasks the same ids, and may share a host name.
static const size_t kUniqueLength = 6;

static int IsKeptHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
}

static int HexValue(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }

std::string EscapeHostName(const char* host) {
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    // '_' is not a kept byte, so it is escaped too and marks nothing but an escape: "my-host_1"
    // becomes "my_2dhost_5f1".
    for (const char* c = host; *c; ++c) {
        if (IsKeptHostByte(*c)) {
            escaped += *c;
        } else {
            // Where char is signed, a byte above 127 is negative, and shifting it would index
            // before kHex.
            unsigned char byte = (unsigned char)*c;
            escaped += '_';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped.empty() ? "unknown" : escaped;
}

std::string OwnHostName() {
    char host[HOST_NAME_MAX + 1] = {0};
    // The last byte stays out of the call's reach and zero, so the text ends even if the name is
    // cut.
    if (gethostname(host, sizeof host - 1) != 0) {
        host[0] = 0;
    }
    return EscapeHostName(host);
}

std::string HiddenNamePrefix(const char* what) {
    return kPrefix + OwnHostName() + "-" + std::to_string((long)getpid()) + "-" + what + "-";
}

int UnescapeHostName(const std::string& escaped, std::string* host) {
    host->clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '_') {
            // Both digits must be inside the text: "_2" at its end gives -1 and is refused.
            int high = i + 2 < escaped.size() ? HexValue(escaped[i + 1]) : -1;
            int low = high < 0 ? -1 : HexValue(escaped[i + 2]);
            if (low < 0) {
                return 0;
            }
            *host += (char)(high * 16 + low);
            i += 2;
        } else if (IsKeptHostByte(c)) {
            *host += c;
        } else {
            return 0;
        }
    }
    return !host->empty();
}

int ParseHiddenName(const char* name, HiddenName* parsed) {
    size_t prefix = sizeof kPrefix - 1;
    if (strncmp(name, kPrefix, prefix) != 0) {
        return 0;
    }
    const char* at = name + prefix;
    const char* dash = strchr(at, '-');
    std::string host;
    if (!dash || !UnescapeHostName(std::string(at, (size_t)(dash - at)), &host)) {
        return 0;
    }
    at = dash + 1;
    long pid = 0;
    const char* digits = at;
    for (; *at >= '0' && *at <= '9'; ++at) {
        // An eleventh digit is refused before it is added, which keeps the value within a 64-bit
        // long.
        if (at - digits >= 10) {
            return 0;
        }
        pid = pid * 10 + (*at - '0');
    }
    if (at == digits || *at != '-' || pid <= 0) {
        return 0;
    }
    ++at;
    const char* what = at;
    for (; *at >= 'a' && *at <= 'z'; ++at) {
    }
    if (at == what || *at != '-') {
        return 0;
    }
    std::string whatText(what, (size_t)(at - what));
    ++at;
    size_t unique = 0;
    for (; (*at >= 'a' && *at <= 'z') || (*at >= 'A' && *at <= 'Z') || (*at >= '0' && *at <= '9'); ++at) {
        ++unique;
    }
    if (unique != kUniqueLength || *at) {
        return 0;
    }
    parsed->host = host;
    parsed->pid = pid;
    parsed->what = whatText;
    return 1;
}

int MakeHiddenFolder(const std::string& parent, const char* what, std::string* path) {
    return MakeOwnFolder(parent, HiddenNamePrefix(what).c_str(), path);
}
