// Reads the comment tag of an MP4 file from its boxes, without starting ffprobe.
#include "frames/mp4_comment.h"

#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

// The size and header length of the box whose first `have` bytes are `head` (8, or 16 for a large size),
// with `left` bytes from its start to the end of its run; false when it does not fit there.
bool BoxSize(const unsigned char* head, size_t have, uint64_t left, uint64_t* size, uint64_t* header) {
    if (have < 8) {
        return false;
    }
    uint64_t length = (uint64_t)head[0] << 24 | (uint64_t)head[1] << 16 | (uint64_t)head[2] << 8 | head[3];
    *header = 8;
    if (length == 1) {
        if (have < 16) {
            return false;
        }
        length = 0;
        for (int i = 8; i < 16; ++i) {
            length = length << 8 | head[i];
        }
        *header = 16;
    } else if (length == 0) {
        length = left;
    }
    *size = length;
    return length >= *header && length <= left;
}

// The box of this type among the boxes from `at` to `end`: its contents' start and end.
bool FindBox(const std::vector<unsigned char>& bytes, size_t at, size_t end, const char* type, size_t* start,
             size_t* stop) {
    uint64_t size = 0, header = 0;
    while (at < end && BoxSize(&bytes[at], end - at < 16 ? end - at : 16, end - at, &size, &header)) {
        if (memcmp(&bytes[at + 4], type, 4) == 0) {
            *start = at + (size_t)header;
            *stop = at + (size_t)size;
            return true;
        }
        at += (size_t)size;
    }
    return false;
}

// Reads `length` bytes at `offset`; false when the file has fewer.
bool ReadAt(int file, uint64_t offset, size_t length, std::vector<unsigned char>* bytes) {
    bytes->resize(length);
    size_t done = 0;
    while (done < length) {
        ssize_t got = pread(file, bytes->data() + done, length - done, (off_t)(offset + done));
        if (got <= 0) {
            return false;
        }
        done += (size_t)got;
    }
    return true;
}

// The movie box, wherever it is among the top-level boxes (first in a fast-start file).
bool ReadMovieBox(int file, std::vector<unsigned char>* movie) {
    off_t end = lseek(file, 0, SEEK_END);
    uint64_t at = 0, size = 0, header = 0;
    std::vector<unsigned char> head;
    while (end > 0 && at < (uint64_t)end) {
        uint64_t left = (uint64_t)end - at;
        if (!ReadAt(file, at, left < 16 ? (size_t)left : 16, &head) ||
            !BoxSize(head.data(), head.size(), left, &size, &header)) {
            return false;
        }
        // A movie box holds the tables of every frame: a few megabytes at most for any render here.
        if (memcmp(&head[4], "moov", 4) == 0) {
            return size <= (64u << 20) && ReadAt(file, at, (size_t)size, movie);
        }
        at += size;
    }
    return false;
}

}  // namespace

bool ReadMp4Comment(const char* path, std::string* comment) {
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    std::vector<unsigned char> movie;
    bool read = ReadMovieBox(file, &movie);
    close(file);
    // moov / udta / meta (a full box: four bytes of version and flags first) / ilst / \251cmt / data, whose
    // text follows its type and locale.
    size_t start = 0, stop = movie.size();
    if (!read || !FindBox(movie, 0, stop, "moov", &start, &stop) ||
        !FindBox(movie, start, stop, "udta", &start, &stop) || !FindBox(movie, start, stop, "meta", &start, &stop) ||
        start + 4 > stop || !FindBox(movie, start + 4, stop, "ilst", &start, &stop) ||
        !FindBox(movie, start, stop, "\251cmt", &start, &stop) || !FindBox(movie, start, stop, "data", &start, &stop) ||
        start + 8 > stop) {
        return false;
    }
    comment->assign((const char*)movie.data() + start + 8, stop - start - 8);
    return true;
}
