#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class IClock;

// The glide: after one command the pointer or the wheel carries on by itself, slowing down
// step by step, on a thread of its own. One glide at a time.
class CGlide {
public:
    enum class State : uint8_t { Idle, Running };
    // One step on the glide's thread, with the velocity, which it may turn round (an edge).
    using Step = std::function<void(bool scrolls, float& vx, float& vy)>;

    CGlide(IClock& clock, Step step);
    ~CGlide();
    CGlide(const CGlide&) = delete;
    CGlide& operator=(const CGlide&) = delete;

    // Starts a glide unless one runs; the decay divides the velocity at every step.
    void Start(float vx, float vy, float decay, bool scrolls);
    // Asks the running glide to end after its current step.
    void Stop() { m_stop = true; }
    void StopAndJoin();
    // Running from Start until the thread has taken its last step.
    State CurrentState() const { return m_state; }

private:
    void Run();

    IClock& m_clock;
    Step m_step;
    std::atomic<State> m_state{State::Idle};
    std::atomic<bool> m_stop{false};
    // Set by Start while idle; then the thread's alone.
    float m_vx = 0.0f;
    float m_vy = 0.0f;
    float m_decay = 1.0f;
    bool m_scrolls = false;
    std::thread m_thread;
};
