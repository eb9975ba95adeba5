// The contract's cases on the web page's stand-in, in a browser: tests/web opens contract.html, answers each
// box as its text asks (confirm's OK for Return, its Cancel for Escape) and reads the lines printed.
#include <stdio.h>

#include "tests/contract/contract.h"

// The browser's test driver reads the key from the box's text.
bool ContractAnswerNextBox(const char*, const char*) { return true; }

HWND ContractMakeForeignWindow() { return nullptr; }
void ContractEndForeignWindow(HWND) {}

int main() { return PrintContractCases("web") ? 1 : 0; }
