// The comment tag of an MP4 file, read from its boxes: a part's label, without starting ffprobe.
#pragma once

#include <string>

// False when the file cannot be read, is no MP4 or has no comment.
bool ReadMp4Comment(const char* path, std::string* comment);
