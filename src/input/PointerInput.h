#pragma once
#include <atomic>
#include <cstdint>

#include "input/Glide.h"
#include "platform/Geometry.h"
#include "protocol/CommandParts.h"

class IClock;
class IMainWindow;
class IPointerDevice;
class IWindowSystem;
enum class Button : uint8_t;

// The device's pointer: moves, buttons, the wheel, window dragging, and the glides of the
// pointer and the wheel.
class CPointerInput : public IPointerCommands {
public:
    CPointerInput(IPointerDevice& pointer, IWindowSystem& windows, IMainWindow& mainWindow,
                  IClock& clock);
    ~CPointerInput() override;
    CPointerInput(const CPointerInput&) = delete;
    CPointerInput& operator=(const CPointerInput&) = delete;

    void MoveCursorBy(float dx, float dy) override;
    void ButtonDown(int button) override;
    void ButtonUp(int button) override;
    void ClickButton(int button, int count) override;
    void GrabWindowUnderCursor() override;
    void DragGrabbedWindowBy(float dx, float dy) override;
    void ReleaseGrabbedWindow() override;
    void ScrollWheel(float dx, float dy) override;
    void StartCursorGlide(float vx, float vy, float decay) override;
    void StartScrollGlide(float vx, float vy, float decay) override;
    void StopGlide() override;
    void SetBounceOffEdges(bool on) override;
    void EndDeviceInput() override;

    // Whether a glide is running, and until its thread has finished.
    bool Gliding() const { return m_glide.CurrentState() == CGlide::State::Running; }
    WindowHandle GrabbedWindow() const { return m_grabbedWindow; }

private:
    void PressOrRaw(int button, bool down);
    void Press(Button button);
    void GlideStep(bool scrolls, float& vx, float& vy);
    void TurnWheel(float dy);

    IPointerDevice& m_pointer;
    IWindowSystem& m_windows;
    IMainWindow& m_mainWindow;

    WindowHandle m_grabbedWindow = 0;
    // Buttons the device holds pressed, as ButtonBit bits; GUI thread only.
    uint8_t m_heldButtons = 0;
    // Read by the glide's thread on every step.
    std::atomic<bool> m_bounceOffEdges{true};
    // Last: its thread is joined before the members it uses go.
    CGlide m_glide;
};
