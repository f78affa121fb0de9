/*
 * Builds the server's parts once and wires them to each other and to the front end's hooks. The
 * input parts, window registry and file exchange feed the executor, the dispatcher calls the
 * executor, the connection server hands commands to the dispatcher, and the dialog logic drives
 * the server over the shared settings.
 */
#include "assembly/ServerAssembly.h"

#include "settings/ServerSettings.h"

// Members are built in declaration order, so the dialog logic, declared last, is built after the
// server and executor it takes.
CServerAssembly::CServerAssembly(const PlatformServices& platform, ServerSettings& settings,
                                 const FrontEndHooks& hooks, DiagnosticLog& log)
    : m_settings(settings),
      m_pointerInput(platform.pointer, platform.windows, hooks.mainWindow, platform.clock),
      m_keyboardInput(platform.keyboard),
      m_windowRegistry(platform.windows, platform.clock, hooks.mainWindow, m_server, m_modals),
      m_fileExchange(platform.fileDialogs, platform.testWindows, platform.pointer, hooks.mainWindow,
                     m_server, m_modals),
      m_executor(CommandParts{m_pointerInput, m_keyboardInput, m_windowRegistry, m_fileExchange}),
      m_dispatcher(m_executor, hooks.gate, platform.sound),
      m_server(ConnectionServerServices{platform.sockets, hooks.events, platform.sound,
                                        platform.clock, platform.timers, platform.dnsSd,
                                        platform.codePage, log, m_dispatcher}),
      m_logic(m_settings, m_server, m_executor, hooks.view) {}

// Called after m_settings changes, so the parts run on the new values.
void CServerAssembly::ApplySettings() {
    ::ApplySettings(m_settings, m_executor, m_server, m_dispatcher);
}
