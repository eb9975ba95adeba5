// A GL 1.1 and GLU double that records every call the program makes, linked in place of libGL.
#pragma once

#include <string>
#include <vector>

struct GlCall {
    std::string name;
    std::vector<double> args;         // every argument widened to double, exactly
    std::vector<unsigned char> data;  // pixels handed to glTexImage2D
    bool operator==(const GlCall& other) const { return name == other.name && args == other.args; }
};

// Every call in order, while recording is on (it is on at start).
extern std::vector<GlCall> g_glCalls;
extern bool g_glRecording;

void ResetRecordingGl();  // forgets the calls and restarts the texture and list names at 1

std::string DescribeGlCall(const GlCall& call);
