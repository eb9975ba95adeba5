// The Win32 contract as one table of cases: each a call sequence and what Windows gives for it (return values,
// the messages a window procedure hears and their order, focus), run on whatever Win32 the program is linked
// with: the fake of the unit tests, the stand-in over SDL in Xvfb, the web page's in a browser, and Windows
// itself (Wine) as the reference. A case a platform cannot do, or where it knowingly differs, says so in its row.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

enum ContractOutcome { kContractPassed, kContractFailed, kContractNotRun };

struct ContractResult {
    std::string name;
    ContractOutcome outcome;
    std::string got;     // what the calls gave, one entry per event, "; " between them
    std::string wanted;  // what the row wants on this platform
    std::string note;    // why the platform differs from Windows, or why the case is not run
};

// Every row on the platform named (a column of the table: "fake", "sdl", "web" or "windows"), or only the one
// named `only`.
std::vector<ContractResult> RunContractCases(const char* platform, const char* only = nullptr);
std::vector<std::string> ContractCaseNames();
// Runs every row and prints each result as a line on standard output, then "contract done: N failed";
// gives N.
int PrintContractCases(const char* platform);
// The pixel format the cases ask for: double-buffered RGBA, 16 colour and 16 depth bits, as the demo's.
PIXELFORMATDESCRIPTOR ContractFormat();
// The result as one line: "pass NAME", "FAIL NAME: got ...; wanted ..." or "skip NAME: why".
std::string DescribeContractResult(const ContractResult& result);

// Each platform's driver supplies these.
// Has the next message box, which has that caption, answered with the key named ("Return" or "Escape"), or,
// for "unshown", made impossible to show; false when the driver cannot press keys in a box.
bool ContractAnswerNextBox(const char* key, const char* caption);
// Another program's window that windows can be made in, and its going; null when the platform has none.
HWND ContractMakeForeignWindow();
void ContractEndForeignWindow(HWND window);
