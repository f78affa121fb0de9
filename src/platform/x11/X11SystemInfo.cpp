/*
 * Reads the effective user's account name with the reentrant getpwuid_r, as UTF-16; empty when no
 * entry is found.
 */
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/common/Utf16Text.h"
#include "platform/x11/X11Services.h"

std::u16string X11SystemInfo::UserName() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // 16384 bytes when sysconf has no suggested size.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry = {};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name)
        return std::u16string();
    return Utf16FromUtf8(found->pw_name, BadUtf8::kReplace);
}
