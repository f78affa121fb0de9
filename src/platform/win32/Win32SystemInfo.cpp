#include "platform/win32/Win32Services.h"

std::u16string Win32SystemInfo::UserName() {
    wchar_t name[50] = {};
    DWORD size = 50;
    if (!GetUserNameW(name, &size)) return std::u16string();
    name[49] = L'\0';
    const std::wstring wide(name);
    return std::u16string(wide.begin(), wide.end());
}
