/*
 * Runs the server as a console program: it builds the server assembly over the platform's services
 * and stands in for the dialog window, so the server's events, the password gate and the dialog's
 * view all come back to this object. Start fills the settings from defaults, the settings file and
 * the command line, applies them and starts listening; Stop ends it. The status changes that the
 * dialog logic reports become status lines, and each repeated state or name is dropped. Timers and
 * posted drop requests run as one-shots on the platform's timers and are tracked in two maps, so
 * that they can be cancelled.
 */
#include "app/linux/ConsoleFrontEnd.h"

#include "app/linux/ConsoleText.h"
#include "app/linux/LinuxPlatform.h"
#include "net/DiagnosticLog.h"
#include "protocol/AnsiText.h"
#include "settings/SettingsFile.h"
#include "settings/StatusDisplay.h"

namespace {

constexpr char kStatusPrefix[] = "tavrix-server: ";
constexpr char kSaveFailed[] = "the settings could not be saved to TavrixConfig.txt";

}  // namespace

CConsoleFrontEnd::CConsoleFrontEnd(CLinuxPlatform& platform, DiagnosticLog& log, std::FILE* status)
    : m_platform(platform),
      m_status(status),
      m_assembly(platform.Services(), m_settings, FrontEndHooks{*this, *this, *this, *this}, log),
      m_server(m_assembly.Server()),
      m_logic(m_assembly.Logic()) {}

// Cancels every pending timer and posted drop, so that no callback runs on this object after it is
// destroyed.
CConsoleFrontEnd::~CConsoleFrontEnd() {
    for (const auto& timer : m_timers) m_platform.timers.Cancel(timer.second);
    for (const auto& posted : m_posted) m_platform.timers.Cancel(posted.second);
}

void CConsoleFrontEnd::Say(const std::string& text) {
    std::fprintf(m_status, "%s%s\n", kStatusPrefix, text.c_str());
    std::fflush(m_status);
}

bool CConsoleFrontEnd::Start(const ConsoleOptions& options) {
    m_platform.dnsSd.OnAdvertised(
        [this](const std::string& name) { Say("advertised as \"" + name + "\" (DNS-SD)"); });
    if (!m_server.LoadServiceLibrary())
        Say("not advertised: no Avahi daemon answered, so devices must be given this "
            "computer's address");
    if (!m_platform.fileDialogs.Available())
        Say("zenity is not installed: files from and to the device are refused");

    // The default name goes in before the file is read, and again if the file leaves it empty.
    // After that the command line's port and name override the file.
    m_settings.serverName = GetDefaultServerName();
    LoadSettingsFile(kSettingsFileName, m_settings);
    if (m_settings.serverName.empty()) m_settings.serverName = GetDefaultServerName();
    if (options.port > 0) m_settings.port = options.port;
    if (options.hasName) m_settings.serverName = options.name;
    // The settings reach the server before it starts, so it listens on the chosen port.
    m_assembly.ApplySettings();
    m_server.SetServerOn(true);
    m_server.StartServer();
    UpdateStatusDisplay();
    // Startup timers are armed only when the server really listens; a taken port returns false
    // here.
    if (!m_server.IsServerOn()) return false;
    m_logic.ArmStartupTimers();
    return true;
}

void CConsoleFrontEnd::Stop() {
    for (const auto& timer : m_timers) m_platform.timers.Cancel(timer.second);
    m_timers.clear();
    m_server.SetServerOn(false);
    m_server.StopServer();
    m_server.DeregisterService();
    m_shownState.reset();
}

std::string CConsoleFrontEnd::DeviceName() const {
    return m_logic.DeviceName();
}

void CConsoleFrontEnd::UpdateStatusDisplay() {
    m_logic.UpdateStatusDisplay();
}

void CConsoleFrontEnd::ArmListTimer() {
    SetTimer(IDT_LIST_AFTER_ACTION, kListAfterActionMs);
}

void CConsoleFrontEnd::OnLinkChanged() {
    UpdateStatusDisplay();
}

void CConsoleFrontEnd::PostDropConnection(uint32_t connectionId) {
    // Handled from the loop, after the current dispatch, like a posted window message.
    const uint32_t key = m_nextPost++;
    // A zero-delay one-shot defers the close until after the current dispatch. Each post gets its
    // own key from the counter and erases its entry when it fires, so the destructor cancels only
    // the posts still pending.
    m_posted[key] = m_platform.timers.StartOnce(0, [this, key, connectionId] {
        m_posted.erase(key);
        m_server.CloseConnectionGracefully(connectionId);
    });
}

void CConsoleFrontEnd::CheckPassword(const std::string& text) {
    m_server.CheckPassword(text);
}

void CConsoleFrontEnd::SetDeviceName(const std::string& name) {
    m_logic.SetDeviceName(name);
}

void CConsoleFrontEnd::ShowStatus(const StatusRow& row) {
    const ServerState state = row.state;
    // Only a change is reported. An empty optional differs from any state, so the first report is
    // always shown.
    if (m_shownState && state == *m_shownState) return;
    const int port = m_server.Config().port;
    // Leaving Connected prints "device left". A move from Connected to Listening prints only that,
    // not the port again.
    const bool wasConnected = m_shownState == ServerState::Connected;
    if (wasConnected) Say("device left");
    if (state == ServerState::Connected) {
        Say("device connected");
    } else if (state == ServerState::Listening && !wasConnected) {
        Say("listening on port " + std::to_string(port));
    } else if (state == ServerState::PortInUse) {
        Say("port " + std::to_string(port) + " in use: another program listens on it");
    } else if (state == ServerState::CantListen) {
        Say("can't listen on port " + std::to_string(port));
    }
    m_shownState = state;
}

void CConsoleFrontEnd::ShowDeviceName(const std::string& name) {
    if (name == m_shownDevice) return;
    m_shownDevice = name;
    // The name is remembered even when it is kNoDevice, so a later real name still counts as a
    // change.
    if (name != kNoDevice) Say("device name: " + PrintableText(name));
}

void CConsoleFrontEnd::SaveSettings() {
    m_assembly.ApplySettings();
    if (!SaveSettingsFile(kSettingsFileName, m_settings, m_platform.files)) Say(kSaveFailed);
}

void CConsoleFrontEnd::SetTimer(unsigned id, unsigned milliseconds) {
    KillTimer(id);
    // A window's timer repeats until it is killed; the dialog's logic kills its one-shots.
    m_timers[id] = m_platform.timers.StartOnce(milliseconds, [this, id, milliseconds] {
        m_timers.erase(id);
        SetTimer(id, milliseconds);
        m_logic.OnTimer(id);
    });
}

void CConsoleFrontEnd::KillTimer(unsigned id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    m_platform.timers.Cancel(it->second);
    m_timers.erase(it);
}

std::string CConsoleFrontEnd::GetDefaultServerName() {
    return AnsiFromUnicode(m_platform.codePage, m_platform.system.UserName());
}
