#pragma once
#include <functional>

#include "platform/Geometry.h"

// Where a window sits, on a system whose windows nest inside others.
enum class Nesting { kTopLevel, kEmbedded, kUnreadable };

// The top-level window that holds this one, following embedded windows up their parents;
// 0 when a window can't be read or the chain doesn't end within a sane depth.
WindowHandle ClimbToTopLevel(WindowHandle window,
                             const std::function<Nesting(WindowHandle)>& nesting,
                             const std::function<WindowHandle(WindowHandle)>& parent);
