/*
 * Turns one window's raw snapshot facts into the registry's answers without asking the X server
 * anything, so the rules can run on data fetched in one batch. The atoms to compare with, the
 * local host name and a converter for legacy titles are all passed in by the caller.
 */
#include "platform/x11/X11WindowFacts.h"

#include <algorithm>

#include "platform/common/Utf16Text.h"

namespace {

bool Contains(const std::vector<uint32_t>& items, uint32_t item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

// Text before the first dot, or the whole name when there is none: "alpha.lan" gives "alpha".
std::string ShortHostName(const std::string& name) {
    return name.substr(0, name.find('.'));
}

WindowAnswers AnswerFromFacts(const WindowFacts& facts, const WindowFactsAtoms& atoms,
                              const std::string& hostName,
                              const std::function<std::string(const WindowFacts&)>& legacyTitle) {
    WindowAnswers answers;
    // A vanished window answers with every field at its default.
    if (!facts.exists) return answers;
    answers.exists = true;
    answers.listed = !Contains(facts.types, atoms.typeDock) &&
                     !Contains(facts.types, atoms.typeDesktop) &&
                     !Contains(facts.states, atoms.stateSkipTaskbar);
    answers.parent = facts.hasTransientFor ? facts.transientFor : 0;
    // Withdrawn or missing WM_STATE means not visible, even when the window exists.
    answers.visible =
        facts.hasWmState && (facts.wmState == kNormalWmState || facts.wmState == kIconicWmState);
    answers.iconic = (facts.hasWmState && facts.wmState == kIconicWmState) ||
                     Contains(facts.states, atoms.stateHidden);
    // _NET_WM_NAME wins; the converter runs only when that is missing and WM_NAME was read.
    if (facts.hasUtf8Name) {
        answers.title = Utf16FromUtf8(facts.utf8Name, BadUtf8::kReplace);
    } else if (facts.hasLegacyName && legacyTitle) {
        answers.title = Utf16FromUtf8(legacyTitle(facts), BadUtf8::kReplace);
    }
    // A process id means something only on the host that made the window.
    const bool thisHost =
        facts.hasClientMachine && (facts.clientMachine == hostName ||
                                   ShortHostName(facts.clientMachine) == ShortHostName(hostName));
    // Host names match exactly or by short name, so "alpha" and "alpha.lan" count as the same
    // host.
    if (thisHost && facts.hasPid) answers.processId = facts.pid;
    return answers;
}
