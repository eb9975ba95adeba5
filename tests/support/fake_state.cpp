// The fake's shared state.
#include "tests/support/fake_win32.h"

FakeWin32 g_fake;

void ResetFakeWin32() { g_fake = FakeWin32(); }

std::vector<std::string> FakeCallNames() {
    std::vector<std::string> names;
    for (const std::string& call : g_fake.calls) names.push_back(call.substr(0, call.find('(')));
    return names;
}
