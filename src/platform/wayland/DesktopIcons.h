#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"

// Whether the path names a desktop file (ends in ".desktop").
bool IsDesktopFile(const std::string& path);

// Application icons by desktop file, read from the icon theme once: an application's icon
// doesn't change while it runs, and reading and scaling it again for every request would
// cost more than the rest of the answer.
class CDesktopIcons {
public:
    // Calls use with the icon of the desktop file at path; false when it is none or has none.
    bool With(const std::string& desktopFile, const std::function<void(IDeviceBitmap&)>& use);

private:
    std::map<std::string, std::vector<uint32_t>> m_icons;
};
