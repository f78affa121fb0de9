#include "platform/common/ParentChain.h"

namespace {

// Real windows nest a few levels; a deeper chain is not a window tree worth following.
constexpr int kMaxParentClimb = 256;

}  // namespace

WindowHandle ClimbToTopLevel(WindowHandle window,
                             const std::function<Nesting(WindowHandle)>& nesting,
                             const std::function<WindowHandle(WindowHandle)>& parent) {
    for (int depth = 0; window != 0 && depth < kMaxParentClimb; ++depth) {
        switch (nesting(window)) {
            case Nesting::kUnreadable:
                return 0;
            case Nesting::kTopLevel:
                return window;
            case Nesting::kEmbedded:
                window = parent(window);
                break;
        }
    }
    return 0;
}
