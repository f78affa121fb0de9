/*
 * Maps the server switch, the device link and any listen failure to what the dialog shows, and
 * builds the tray tip from a state word. StatusFor's checks run in order: a listen failure counts
 * only while the server is off.
 */
#include "settings/StatusDisplay.h"

namespace {

// The 128-byte tip minus its terminator.
constexpr size_t kTipLimit = 127;

}  // namespace

StatusRow StatusFor(bool serverOn, bool deviceConnected, ListenFailure failure) {
    if (!serverOn && failure == ListenFailure::PortInUse)
        return {ServerState::PortInUse, "Turn Server On",
                "Port in use",          kIconOff,
                "Port in use",          false};
    if (!serverOn && failure == ListenFailure::Other)
        return {ServerState::CantListen, "Turn Server On",
                "Can't listen",          kIconOff,
                "Can't listen",          false};
    // A server that is off with no listen failure shows plain "Off".
    if (!serverOn) return {ServerState::Off, "Turn Server On", "Off", kIconOff, "Off", false};
    if (!deviceConnected)
        return {ServerState::Listening, "Turn Server Off", "On",
                kIconListening,         "Listening",       false};
    return {ServerState::Connected, "Turn Server Off", "Connected",
            kIconConnected,         "Connected",       true};
}

std::string TrayTip(const std::string& stateWord) {
    std::string tip = "Windows Tavrix - " + stateWord;
    // The prefix is 17 characters, so a state word longer than 110 characters is cut; "Connected"
    // gives 26 and stays whole.
    if (tip.size() > kTipLimit) tip.resize(kTipLimit);
    return tip;
}
