// The contract's table on the unit tests' fake: platform/common's rules over hooks that do each thing at once.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/contract/contract.h"
#include "tests/support/fake_win32.h"

bool ContractAnswerNextBox(const char* key, const char*) {
    // Return presses the default button, the first.
    if (!strcmp(key, "Return")) g_fake.boxPresses.push_back(0);
    if (!strcmp(key, "Escape")) g_fake.boxPresses.push_back(kFakeBoxClosed);
    if (!strcmp(key, "unshown")) g_fake.boxPresses.push_back(kFakeBoxUnshown);
    return true;
}

HWND ContractMakeForeignWindow() {
    HWND window = (HWND)(uintptr_t)0x5000;
    g_fake.foreignWindows[window] = {400, 300};
    return window;
}

void ContractEndForeignWindow(HWND window) { FakeDestroyForeign(window); }

class Contract : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override { ResetFakeWin32(); }
    void TearDown() override { ResetFakeWin32(); }
};

TEST_P(Contract, GivesWhatTheTableWants) {
    std::vector<ContractResult> results = RunContractCases("fake", GetParam().c_str());
    ASSERT_EQ(results.size(), 1u);
    const ContractResult& r = results[0];
    EXPECT_NE(r.outcome, kContractFailed) << DescribeContractResult(r);
    // The fake does every case that Windows does.
    EXPECT_EQ(r.outcome == kContractNotRun, r.wanted.empty()) << DescribeContractResult(r);
    EXPECT_EQ(FakeLiveWindowCount(), 0);
}

static std::string CaseName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += c == '-' ? '_' : c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Contract, testing::ValuesIn(ContractCaseNames()), CaseName);
