// The floor for the window list: on "656" it enumerates the top-level windows, keeps the
// visible unowned ones with a title, reads each owning process's image path once, and sends
// one line "124:<foreground index>:<title>:<title>...". Titles and paths are read in UTF-16 as
// the server reads them; titles go as their raw units: no encoding, no order.
//   TavrixFloorWindowList.exe <port> <lifetime seconds>
#include <cwchar>
#include <set>
#include <string>

#include "FloorServer.h"
// After windows.h, which it needs.
#include <psapi.h>

namespace {

constexpr int kMaxTitle = 512;
constexpr DWORD kMaxPath = 500;

struct Listing {
    HWND foreground = nullptr;
    int count = 0;
    int foregroundIndex = -1;
    std::string titles;
    std::set<DWORD> processes;
};

void ReadImagePath(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return;
    wchar_t path[kMaxPath];
    DWORD size = kMaxPath;
    QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
    auto& listing = *reinterpret_cast<Listing*>(data);
    if (GetParent(window) || !IsWindowVisible(window)) return TRUE;
    wchar_t title[kMaxTitle];
    const int length = GetWindowTextW(window, title, kMaxTitle);
    if (length <= 0 || std::wcscmp(title, L"Program Manager") == 0) return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (listing.processes.insert(processId).second) ReadImagePath(processId);
    if (window == listing.foreground) listing.foregroundIndex = listing.count;
    ++listing.count;
    listing.titles += ':';
    listing.titles.append(reinterpret_cast<const char*>(title),
                          static_cast<size_t>(length) * sizeof(wchar_t));
    return TRUE;
}

void HandleLine(FloorServer& server, std::string_view line) {
    if (line != "656") return;
    Listing listing;
    listing.foreground = GetForegroundWindow();
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&listing));
    const int index = listing.foregroundIndex < 0 ? listing.count : listing.foregroundIndex;
    server.Send("124:" + std::to_string(index) + listing.titles + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    return RunFloor(argc, argv, HandleLine);
}
