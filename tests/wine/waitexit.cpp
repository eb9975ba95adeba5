// Runs a Windows program under Wine as a Windows parent does and keeps its exit code as Windows reports it.
// A console program of the test harness:
//   waitexit CODE-FILE PROGRAM [ARGUMENT...]   starts PROGRAM with the arguments, its standard handles this
//                                              one's, waits for it, writes GetExitCodeProcess's number to
//                                              CODE-FILE and exits with it
// CODE-FILE and PROGRAM may be Unix paths, as wine's own are. Exits 255 when PROGRAM cannot be started.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>

typedef WCHAR*(CDECL* DosName)(const char*);

static std::wstring Wide(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], size);
    return wide;
}

// A Unix path as Wine names it on a drive; anything else as it is.
static std::wstring WindowsPath(const char* path) {
    std::wstring same = Wide(path);
    if (path[0] != '/') return same;
    DosName dosName = (DosName)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name");
    WCHAR* converted = dosName ? dosName(path) : NULL;
    if (!converted) return same;
    std::wstring result(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// An argument as the child's C runtime splits its command line back; the tests' hold no quotes.
static void Append(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    bool quoted = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
    if (quoted) line += L'"';
    line += argument;
    if (quoted) line += L'"';
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: waitexit CODE-FILE PROGRAM [ARGUMENT...]\n");
        return 255;
    }
    std::wstring line;
    Append(line, WindowsPath(argv[2]));
    for (int i = 3; i < argc; i++) Append(line, Wide(argv[i]));
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "waitexit: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 255;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    FILE* file = _wfopen(WindowsPath(argv[1]).c_str(), L"wb");
    if (!file || fprintf(file, "%lu\n", code) < 0 || fclose(file) != 0) {
        fprintf(stderr, "waitexit: cannot write %s\n", argv[1]);
        return 255;
    }
    return (int)code;
}
