#include "platform/win32/Win32WindowSystem.h"

#include <windows.h>
// The shell and process status headers need the types of windows.h.
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/common/ParentChain.h"
#include "platform/win32/Win32Handles.h"

namespace {

// GetModuleFileNameExW reads the other process's memory; QueryFullProcessImageNameW needs
// only the limited query right, which is granted for more processes and reveals less.
constexpr DWORD kQueryAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
constexpr DWORD kImagePathSize = 500;

class Win32DeviceBitmap : public IDeviceBitmap {
public:
    Win32DeviceBitmap(HDC dc, HBITMAP bitmap) : m_dc(dc), m_bitmap(bitmap) {}

    bool Describe(BitmapDescription* description) override {
        BITMAP bitmap = {};
        if (!m_bitmap || ::GetObjectA(m_bitmap, sizeof(bitmap), &bitmap) == 0) return false;
        description->width = bitmap.bmWidth;
        description->height = bitmap.bmHeight;
        description->planes = bitmap.bmPlanes;
        description->bitsPerPixel = bitmap.bmBitsPixel;
        return true;
    }

    // The BMP's information header and colour table are a BITMAPINFO block.
    int ReadRows(uint32_t lines, uint8_t* header, size_t headerSize, uint8_t* rows,
                 size_t) override {
        if (!m_dc || headerSize < sizeof(BITMAPINFOHEADER)) return 0;
        return ::GetDIBits(m_dc, m_bitmap, 0, lines, rows, reinterpret_cast<BITMAPINFO*>(header),
                           DIB_RGB_COLORS);
    }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM visit) {
    const auto& callback = *reinterpret_cast<const std::function<bool(WindowHandle)>*>(visit);
    return callback(FromHwnd(window)) ? TRUE : FALSE;
}

// The core's UTF-16 is the system's wide text.
const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// ExtractIconW answers 1, which is no icon to destroy, for a file that is no program,
// library or icon file.
HICON ExtractFirstIcon(const std::u16string& path) {
    HICON icon = ExtractIconW(GetModuleHandleW(nullptr), Wide(path), 0);
    return reinterpret_cast<uintptr_t>(icon) > 1 ? icon : nullptr;
}

}  // namespace

WindowHandle Win32WindowSystem::WindowAt(ScreenPoint point) {
    return FromHwnd(WindowFromPoint(POINT{point.x, point.y}));
}

// A child that is not a pop-up is a part of its parent.
WindowHandle Win32WindowSystem::TopLevelOf(WindowHandle window) {
    const auto nesting = [](WindowHandle w) {
        WINDOWINFO info = {};
        info.cbSize = sizeof(info);
        if (!GetWindowInfo(ToHwnd(w), &info)) return Nesting::kUnreadable;
        const bool embedded = (info.dwStyle & WS_CHILD) != 0 && (info.dwStyle & WS_POPUP) == 0;
        return embedded ? Nesting::kEmbedded : Nesting::kTopLevel;
    };
    return ClimbToTopLevel(window, nesting, [this](WindowHandle w) { return GetParent(w); });
}

bool Win32WindowSystem::IsMinimizeOrCloseBox(WindowHandle window, ScreenPoint point) {
    const LPARAM packed =
        static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(point.x)) |
                            (static_cast<DWORD>(static_cast<WORD>(point.y)) << 16));
    const LRESULT hit = SendMessageA(ToHwnd(window), WM_NCHITTEST, 0, packed);
    return hit == HTMINBUTTON || hit == HTCLOSE;
}

// The desktop window's rectangle is the primary monitor alone.
bool Win32WindowSystem::GetVirtualScreenRect(ScreenRect* rect) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) return false;
    *rect = ScreenRect{left, top, left + width, top + height};
    return true;
}

bool Win32WindowSystem::GetWindowRect(WindowHandle window, ScreenRect* rect) {
    RECT r = {};
    if (!::GetWindowRect(ToHwnd(window), &r)) return false;
    *rect = ScreenRect{r.left, r.top, r.right, r.bottom};
    return true;
}

void Win32WindowSystem::MoveWindow(WindowHandle window, const ScreenRect& rect) {
    ::MoveWindow(ToHwnd(window), rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, TRUE);
}

void Win32WindowSystem::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    ::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

WindowHandle Win32WindowSystem::GetParent(WindowHandle window) {
    return FromHwnd(::GetParent(ToHwnd(window)));
}

bool Win32WindowSystem::IsWindowVisible(WindowHandle window) {
    return ::IsWindowVisible(ToHwnd(window)) != FALSE;
}

std::u16string Win32WindowSystem::Title(WindowHandle window) {
    const int length = GetWindowTextLengthW(ToHwnd(window));
    if (length <= 0) return {};
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    const int copied = GetWindowTextW(ToHwnd(window), text.data(), length + 1);
    const size_t units = copied > 0 ? std::min(static_cast<size_t>(copied), text.size() - 1) : 0;
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), units);
}

bool Win32WindowSystem::HasChildWindow(WindowHandle window) {
    return GetWindow(ToHwnd(window), GW_CHILD) != nullptr;
}

uint32_t Win32WindowSystem::OwnerProcess(WindowHandle window) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(ToHwnd(window), &processId);
    return processId;
}

bool Win32WindowSystem::ProgramPath(uint32_t processId, std::u16string* path) {
    wchar_t buffer[kImagePathSize] = {};
    const auto* units = reinterpret_cast<const char16_t*>(buffer);
    ProcessHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    DWORD size = kImagePathSize;
    if (process && QueryFullProcessImageNameW(process.get(), 0, buffer, &size) && size > 0 &&
        size < kImagePathSize) {
        path->assign(units, size);
        return true;
    }
    process.reset(OpenProcess(kQueryAccess, FALSE, processId));
    if (!process.get()) return false;
    const DWORD length = GetModuleFileNameExW(process.get(), nullptr, buffer, kImagePathSize);
    if (length == 0) return false;
    path->assign(units, length < kImagePathSize ? length : kImagePathSize - 1);
    return true;
}

WindowHandle Win32WindowSystem::GetForegroundWindow() {
    return FromHwnd(::GetForegroundWindow());
}

bool Win32WindowSystem::IsIconic(WindowHandle window) {
    return ::IsIconic(ToHwnd(window)) != FALSE;
}

void Win32WindowSystem::RestoreWindow(WindowHandle window) {
    ShowWindow(ToHwnd(window), SW_RESTORE);
}

void Win32WindowSystem::SetForegroundWindow(WindowHandle window) {
    ::SetForegroundWindow(ToHwnd(window));
}

void Win32WindowSystem::PostCloseMessage(WindowHandle window) {
    PostMessageA(ToHwnd(window), WM_CLOSE, 0, 0);
}

void Win32WindowSystem::OpenFile(WindowHandle owner, const std::u16string& file) {
    ShellExecuteW(ToHwnd(owner), L"open", Wide(file), nullptr, nullptr, SW_SHOW);
}

bool Win32WindowSystem::WithFileIcon(const std::u16string& path,
                                     const std::function<void(IDeviceBitmap&)>& use) {
    const IconHandle icon(ExtractFirstIcon(path));
    if (!icon) return false;
    const ScreenDcHandle screen(GetDC(nullptr));
    ICONINFO info = {};
    if (!GetIconInfo(icon.get(), &info)) info = ICONINFO{};
    // GetIconInfo creates both bitmaps for the caller.
    const BitmapHandle colourBitmap(info.hbmColor);
    const BitmapHandle maskBitmap(info.hbmMask);
    Win32DeviceBitmap colour(screen.get(), colourBitmap.get());
    use(colour);
    return true;
}

void Win32WindowSystem::ShowMessageBox(const std::string& text) {
    MessageBoxA(GetActiveWindow(), text.c_str(), ApplicationName().c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}
