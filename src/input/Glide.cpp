#include "input/Glide.h"

#include <cmath>
#include <system_error>
#include <utility>

#include "platform/Clock.h"

namespace {

constexpr float kRestThreshold = 0.5f;
constexpr uint32_t kGlidePeriodMs = 23;

}  // namespace

CGlide::CGlide(IClock& clock, Step step) : m_clock(clock), m_step(std::move(step)) {}

CGlide::~CGlide() {
    StopAndJoin();
}

void CGlide::Start(float vx, float vy, float decay, bool scrolls) {
    if (m_state == State::Running) return;
    // A decay of 0 or less would never slow it; values that aren't finite never come to rest.
    if (!(decay > 0) || !std::isfinite(decay) || !std::isfinite(vx) || !std::isfinite(vy)) {
        return;
    }
    // The last thread has marked itself idle, so it is at most returning.
    if (m_thread.joinable()) m_thread.join();
    m_vx = vx;
    m_vy = vy;
    m_decay = decay;
    m_scrolls = scrolls;
    m_stop = false;
    m_state = State::Running;
    try {
        m_thread = std::thread(&CGlide::Run, this);
    } catch (const std::system_error&) {
        m_state = State::Idle;
    }
}

void CGlide::StopAndJoin() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void CGlide::Run() {
    while (!m_stop) {
        if (std::fabs(m_vx) <= kRestThreshold && std::fabs(m_vy) <= kRestThreshold) break;
        m_step(m_scrolls, m_vx, m_vy);
        const float factor = 1.0f / m_decay;
        m_vx = m_vx * factor;
        m_vy = m_vy * factor;
        m_clock.Sleep(kGlidePeriodMs);
    }
    m_state = State::Idle;
}
