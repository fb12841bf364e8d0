// Stands in for a command prompt: starts a program in a console of its own, the way a shell
// does, but without handing it any standard handle, waits for it and prints what the console
// then shows. A GUI program reaches that console only by attaching to it.
//   console_host PROGRAM [ARGS...]   exits with the program's exit code; 99: could not start
#include <string>
#include <vector>
#include <windows.h>

namespace {
void writeOut(HANDLE out, const std::string& text) {
    DWORD written = 0;
    WriteFile(out, text.data(), (DWORD)text.size(), &written, nullptr);
}

std::string toUtf8(const wchar_t* text, int length) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out((size_t)(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], bytes, nullptr, nullptr);
    return out;
}

// The program's command line as the shell would pass it: every argument quoted.
std::string commandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            line += ' ';
        line += '"';
        line += argv[i];
        line += '"';
    }
    return line;
}

// Every non-blank row of the console's screen buffer, trailing blanks removed.
std::string screenText() {
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info))
        return "console_host: no screen buffer\n";
    std::string text;
    std::vector<wchar_t> row((size_t)info.dwSize.X);
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; y++) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), (DWORD)row.size(), COORD{0, y}, &got);
        while (got > 0 && (row[got - 1] == L' ' || row[got - 1] == 0))
            got--;
        text += toUtf8(row.data(), (int)got) + "\n";
    }
    CloseHandle(screen);
    return text;
}
} // namespace

int main(int argc, char** argv) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc < 2) {
        writeOut(out, "usage: console_host PROGRAM [ARGS...]\n");
        return 2;
    }
    // A fresh console that this process owns, whatever it was started with.
    FreeConsole();
    if (!AllocConsole()) {
        writeOut(out, "console_host: no console\n");
        return 99;
    }
    std::string line = commandLine(argc, argv);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES; // all three null: nothing inherited
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        writeOut(out, "console_host: cannot start the program\n");
        return 99;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    writeOut(out, screenText());
    return (int)code;
}
