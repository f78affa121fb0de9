#include "input/PointerInput.h"

#include <algorithm>
#include <climits>

#include "input/Truncate.h"
#include "platform/MainWindow.h"
#include "platform/PointerDevice.h"
#include "platform/WindowSystem.h"

namespace {

constexpr double kWheelFactor = 5.0;
// A glide step moves the pointer a third of the velocity.
constexpr double kGlideStepFactor = -0.3333333333333333;
constexpr int kDragBottomMargin = 40;
// More clicks than any gesture needs would only keep the GUI thread busy for the device.
constexpr int kMaxClicksPerCommand = 100;
constexpr Button kNamedButtons[] = {Button::Left, Button::Right, Button::Middle, Button::Extra};

}  // namespace

CPointerInput::CPointerInput(IPointerDevice& pointer, IWindowSystem& windows,
                             IMainWindow& mainWindow, IClock& clock)
    : m_pointer(pointer),
      m_windows(windows),
      m_mainWindow(mainWindow),
      m_glide(clock, [this](bool scrolls, float& vx, float& vy) { GlideStep(scrolls, vx, vy); }) {}

CPointerInput::~CPointerInput() {
    // Nothing stays pressed and no glide outlives the members it uses.
    EndDeviceInput();
    m_glide.StopAndJoin();
}

void CPointerInput::StartCursorGlide(float vx, float vy, float decay) {
    m_glide.Start(vx, vy, decay, false);
}

void CPointerInput::StartScrollGlide(float vx, float vy, float decay) {
    m_glide.Start(vx, vy, decay, true);
}

void CPointerInput::StopGlide() {
    m_glide.Stop();
}

// On the glide's thread: it reads the pointer, moves it or turns the wheel, nothing else.
void CPointerInput::GlideStep(bool scrolls, float& vx, float& vy) {
    if (scrolls) {
        TurnWheel(vy);
        return;
    }
    const ScreenPoint at = m_pointer.Position();
    const ScreenPoint target{at.x - TruncateToInt(vx * kGlideStepFactor),
                             at.y - TruncateToInt(vy * kGlideStepFactor)};
    m_pointer.MoveTo(target);
    // The system held the pointer at an edge: turn that way round.
    const ScreenPoint now = m_pointer.Position();
    if (!m_bounceOffEdges) return;
    if (now.x != target.x) vx = -vx;
    if (now.y != target.y) vy = -vy;
}

void CPointerInput::MoveCursorBy(float dx, float dy) {
    // No clamping of our own: the system keeps the pointer on the screen.
    m_pointer.MoveBy(TruncateToInt(dx), TruncateToInt(dy));
}

void CPointerInput::ButtonDown(int button) {
    const ScreenPoint at = m_pointer.Position();
    const WindowHandle own = m_mainWindow.Handle();
    // Pressing our own minimise or close box would end the only way to reach the PC.
    if (own != 0 && m_windows.WindowAt(at) == own && m_windows.IsMinimizeOrCloseBox(own, at)) {
        m_mainWindow.PostHideToTray();
        return;
    }
    PressOrRaw(button, true);
}

void CPointerInput::ButtonUp(int button) {
    PressOrRaw(button, false);
}

// Buttons 0, 1 and 2 are left, right and middle; any other value goes to the system as the
// device sent it.
void CPointerInput::PressOrRaw(int button, bool down) {
    if (button >= 0 && button < 3) {
        const Button named = kNamedButtons[button];
        if (down) {
            Press(named);
        } else {
            m_pointer.Release(named);
            m_heldButtons &= static_cast<uint8_t>(~ButtonBit(named));
        }
        return;
    }
    const ButtonChange change = m_pointer.SendRawButtonWord(static_cast<uint32_t>(button));
    m_heldButtons = static_cast<uint8_t>((m_heldButtons | change.pressed) & ~change.released);
}

void CPointerInput::Press(Button button) {
    m_pointer.Press(button);
    m_heldButtons |= ButtonBit(button);
}

void CPointerInput::ClickButton(int button, int count) {
    const int clicks = std::min(count, kMaxClicksPerCommand);
    for (int i = 0; i < clicks; ++i) {
        ButtonDown(button);
        ButtonUp(button);
    }
}

void CPointerInput::GrabWindowUnderCursor() {
    const WindowHandle under = m_windows.WindowAt(m_pointer.Position());
    m_grabbedWindow = under == 0 ? m_mainWindow.Handle() : m_windows.TopLevelOf(under);
    if (m_grabbedWindow == 0) return;
    // The click brings the taken window forward as a real press on it would.
    m_pointer.Press(Button::Left);
    m_pointer.Release(Button::Left);
}

void CPointerInput::DragGrabbedWindowBy(float dx, float dy) {
    if (m_grabbedWindow == 0) return;
    ScreenRect screen;
    ScreenRect window;
    if (!m_windows.GetVirtualScreenRect(&screen)) return;
    // A window closed since it was taken simply stops moving.
    if (!m_windows.GetWindowRect(m_grabbedWindow, &window)) return;
    const int stepX = TruncateToInt(dx);
    const int stepY = TruncateToInt(dy);
    const int left = window.left + stepX;
    const int top = window.top + stepY;
    // The top-left corner stays on the monitors, above the margin at their bottom, so the
    // window can't be lost off every one of them.
    if (left < screen.left || top < screen.top || left > screen.right ||
        top > screen.bottom - kDragBottomMargin) {
        return;
    }
    const ScreenPoint at = m_pointer.Position();
    m_pointer.MoveTo({at.x + stepX, at.y + stepY});
    m_windows.MoveWindow(m_grabbedWindow, {left, top, left + (window.right - window.left),
                                           top + (window.bottom - window.top)});
}

void CPointerInput::ReleaseGrabbedWindow() {
    m_grabbedWindow = 0;
}

void CPointerInput::ScrollWheel(float, float dy) {
    TurnWheel(dy);
}

// Also runs on the glide's thread.
void CPointerInput::TurnWheel(float dy) {
    // Held in the 16 bits a wheel message has, so a large turn can't wrap into the other way.
    const int delta = std::clamp(TruncateToInt(dy * kWheelFactor), static_cast<int>(INT16_MIN),
                                 static_cast<int>(INT16_MAX));
    m_pointer.TurnWheelAt(m_pointer.Position(), delta);
}

void CPointerInput::SetBounceOffEdges(bool on) {
    m_bounceOffEdges = on;
}

void CPointerInput::EndDeviceInput() {
    m_glide.Stop();
    m_grabbedWindow = 0;
    for (const Button button : kNamedButtons) {
        if (m_heldButtons & ButtonBit(button)) m_pointer.Release(button);
    }
    m_heldButtons = 0;
}
