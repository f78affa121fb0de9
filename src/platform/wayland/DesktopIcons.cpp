/*
 * Caches each desktop file's icon pixels by path and lends them to a callback as a
 * CArgbIconBitmap; every lookup first needs the path's ".desktop" suffix.
 */
#include "platform/wayland/DesktopIcons.h"

#include "platform/common/IconBitmap.h"
#include "platform/wayland/DesktopApps.h"

namespace {

constexpr char kDesktopSuffix[] = ".desktop";
// Icons kept at once (32 by 32 pixels, 4 KiB each).
constexpr size_t kMaxIcons = 128;

}  // namespace

bool IsDesktopFile(const std::string& path) {
    const size_t length = sizeof(kDesktopSuffix) - 1;
    // The path must be longer than the suffix, so ".desktop" alone is not a desktop file.
    return path.size() > length && path.compare(path.size() - length, length, kDesktopSuffix) == 0;
}

bool CDesktopIcons::With(const std::string& desktopFile,
                         const std::function<void(IDeviceBitmap&)>& use) {
    if (!IsDesktopFile(desktopFile)) return false;
    auto known = m_icons.find(desktopFile);
    if (known == m_icons.end()) {
        if (m_icons.size() >= kMaxIcons) m_icons.clear();
        // A failed read is cached as an empty vector and not retried until the cache is cleared.
        known = m_icons.emplace(desktopFile, AppIconPixels(desktopFile)).first;
    }
    if (known->second.size() != static_cast<size_t>(kIconSize * kIconSize)) return false;
    // The bitmap takes its own copy and lives only for this call, so use must not keep it.
    CArgbIconBitmap bitmap(known->second);
    use(bitmap);
    return true;
}
