// The stand-ins' message queue through PeekMessageA, as every platform has it: posted messages in order,
// the quit message once nothing else waits, the window and message filters, PM_NOREMOVE, and sent messages
// that never pass through the queue.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/common/queue.h"
#include "platform/win32.h"
#include "tests/support/fake_win32.h"

namespace {

HWND const kA = (HWND)(uintptr_t)0xA0;
HWND const kB = (HWND)(uintptr_t)0xB0;

// One step: a message posted to a window, PostQuitMessage, or a PeekMessageA and what it gives.
struct Step {
    enum Kind { Post, Quit, Peek } kind;
    HWND window;    // posted to, or the filter
    UINT message;   // posted, or given (0: nothing given)
    WPARAM wParam;  // posted or given; PostQuitMessage's code
    UINT filterMin, filterMax;
    UINT remove;
};

Step Posted(HWND window, UINT message, WPARAM wParam) { return {Step::Post, window, message, wParam, 0, 0, 0}; }
Step QuitWith(int code) { return {Step::Quit, nullptr, 0, (WPARAM)code, 0, 0, 0}; }
// Takes, or only looks at, the next message; `message` 0 means none is given.
Step Gives(UINT message, WPARAM wParam, HWND filter = nullptr, UINT filterMin = 0, UINT filterMax = 0,
           UINT remove = PM_REMOVE) {
    return {Step::Peek, filter, message, wParam, filterMin, filterMax, remove};
}
Step GivesNothing(HWND filter = nullptr, UINT filterMin = 0, UINT filterMax = 0) {
    return Gives(0, 0, filter, filterMin, filterMax);
}

struct QueueCase {
    const char* name;
    std::vector<Step> steps;
};

// A table: its rows are kept as written, several steps a line.
// clang-format off
const QueueCase kQueueCases[] = {
    {"PostedInOrder", {Posted(kA, WM_KEYDOWN, 'A'), Posted(kB, WM_KEYDOWN, 'B'), Gives(WM_KEYDOWN, 'A'),
                       Gives(WM_KEYDOWN, 'B'), GivesNothing()}},
    // A message posted after the quit is taken before it, as on Windows.
    {"QuitComesLast", {QuitWith(3), Posted(kA, WM_KEYDOWN, 'Q'), Gives(WM_KEYDOWN, 'Q'), Gives(WM_QUIT, 3),
                       GivesNothing()}},
    {"QuitIsTakenOnce", {QuitWith(5), Gives(WM_QUIT, 5), GivesNothing()}},
    {"TheLastQuitCodeHolds", {QuitWith(1), QuitWith(2), Gives(WM_QUIT, 2), GivesNothing()}},
    {"NoRemoveLeavesTheMessage", {Posted(kA, WM_KEYUP, 'K'), Gives(WM_KEYUP, 'K', nullptr, 0, 0, PM_NOREMOVE),
                                  Gives(WM_KEYUP, 'K', nullptr, 0, 0, PM_NOREMOVE), Gives(WM_KEYUP, 'K'),
                                  GivesNothing()}},
    {"NoRemoveLeavesTheQuit", {QuitWith(7), Gives(WM_QUIT, 7, nullptr, 0, 0, PM_NOREMOVE), Gives(WM_QUIT, 7),
                               GivesNothing()}},
    {"WindowFilter", {Posted(kA, WM_KEYDOWN, 'A'), Posted(kB, WM_KEYDOWN, 'B'), Gives(WM_KEYDOWN, 'B', kB),
                      GivesNothing(kB), Gives(WM_KEYDOWN, 'A'), GivesNothing()}},
    // The quit message belongs to no window.
    {"WindowFilterNeverGivesTheQuit", {QuitWith(4), GivesNothing(kA), Gives(WM_QUIT, 4)}},
    {"MessageFilter", {Posted(kA, WM_KEYDOWN, 'A'), Posted(kA, WM_SIZE, 9), Gives(WM_SIZE, 9, nullptr, WM_SIZE, WM_SIZE),
                       GivesNothing(nullptr, WM_SIZE, WM_SIZE), Gives(WM_KEYDOWN, 'A')}},
    {"MessageFilterOutsideTheQuit", {QuitWith(6), GivesNothing(nullptr, WM_KEYDOWN, WM_KEYUP),
                                     Gives(WM_QUIT, 6, nullptr, WM_QUIT, WM_QUIT)}},
    // Only the messages the filter lets through hold the quit back.
    {"QuitPastWhatTheFilterLeaves", {Posted(kA, WM_KEYDOWN, 'A'), QuitWith(8),
                                     Gives(WM_QUIT, 8, nullptr, WM_QUIT, WM_QUIT), Gives(WM_KEYDOWN, 'A'),
                                     GivesNothing()}},
};
// clang-format on

void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.name; }

class Queue : public ::testing::TestWithParam<QueueCase> {
  protected:
    void SetUp() override { ResetFakeWin32(); }
    void TearDown() override { ResetFakeWin32(); }
};

TEST_P(Queue, GivesWhatWindowsGives) {
    const QueueCase& c = GetParam();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = c.steps[i];
        if (step.kind == Step::Post) QueuePost(step.window, step.message, step.wParam, 0, 0);
        if (step.kind == Step::Quit) PostQuitMessage((int)step.wParam);
        if (step.kind != Step::Peek) continue;
        MSG message = {};
        BOOL given = PeekMessageA(&message, step.window, step.filterMin, step.filterMax, step.remove);
        ASSERT_EQ(given != FALSE, step.message != 0);
        if (!given) continue;
        EXPECT_EQ(message.message, step.message);
        EXPECT_EQ(message.wParam, step.wParam);
        if (step.message == WM_QUIT) {
            EXPECT_EQ(message.hwnd, nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Queue, ::testing::ValuesIn(kQueueCases),
                         [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

LRESULT CALLBACK DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A message sent from inside an operation reaches the procedure at once, ahead of what was posted before
// it, and never waits in the queue.
TEST_F(Queue, SentMessagesPassThePostedOnes) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefaultProc;
    windowClass.lpszClassName = "Queue";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Queue", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    QueuePost(window, WM_KEYDOWN, 'P', 0, 0);
    g_fake.delivered.clear();

    ShowWindow(window, SW_SHOW);

    ASSERT_FALSE(g_fake.delivered.empty());
    for (const FakeDelivery& delivery : g_fake.delivered) {
        EXPECT_TRUE(delivery.sent);
        EXPECT_NE(delivery.message.message, UINT(WM_KEYDOWN));
    }
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
    size_t sent = g_fake.delivered.size();
    DispatchMessageA(&message);
    ASSERT_EQ(g_fake.delivered.size(), sent + 1);
    EXPECT_FALSE(g_fake.delivered.back().sent);
    EXPECT_EQ(g_fake.delivered.back().message.wParam, WPARAM('P'));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

    // The window's messages go with it; the program's quit stays.
    QueuePost(window, WM_KEYDOWN, 'D', 0, 0);
    PostQuitMessage(2);
    DestroyWindow(window);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 2u);
    UnregisterClassA("Queue", nullptr);
}

}  // namespace
