/*
 * Drives AsyncServiceRegistration against a fake DNS-SD service that logs each call and answers
 * only when a test tells it to, so a test can hold a request outstanding and check what the
 * registration sends next. Register prepares a record and begins registering it. Withdraw, or a
 * Register that replaces the record, begins deregistration. The prepared record is released only
 * once its request is answered or refused. Answers reach the registration through Completed, and
 * Finish withdraws and then waits, up to a timeout, for the remaining answers, which may come from
 * another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes/FakeAsyncDnsSdService.h"
#include "platform/common/AsyncServiceRegistration.h"

namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

// Widens each char of an ASCII name to a char16_t; type and port are the same in every test, so
// only the name shows in the call log.
ServiceRecord Record(const std::string& name) {
    return {std::u16string(name.begin(), name.end()), "_tavrixremote._tcp", 12589, true};
}

// The service is declared first, so it is built before and destroyed after the registration that
// refers to it.
struct RegistrationRig {
    FakeAsyncDnsSdService service;
    AsyncServiceRegistration registration{service};

    // Answers the request the fake holds outstanding, as a success unless told otherwise; false
    // means there was none, which ExpectAllFreed relies on.
    bool Answer(bool succeeded = true) { return service.Answer(registration, succeeded); }
    // Nothing outstanding, nothing prepared and every answer's result freed.
    void ExpectAllFreed() {
        EXPECT_FALSE(Answer());
        EXPECT_TRUE(service.Prepared().empty());
        EXPECT_EQ(service.UnfreedResults(), 0u);
    }
};

TEST(AsyncServiceRegistration, RegisteredThenWithdrawnFreesEverythingOnTheLastAnswer) {
    RegistrationRig rig;
    rig.registration.Register(Record("Office PC"));
    EXPECT_EQ(rig.service.Calls(), (Calls{"Prepare Office PC", "Register #1"}));
    ASSERT_TRUE(rig.Answer());
    EXPECT_EQ(rig.service.UnfreedResults(), 0u);
    rig.registration.Withdraw();
    EXPECT_EQ(rig.service.Calls().back(), "Deregister #1");
    // What the registration built stays until the deregistration is answered.
    EXPECT_EQ(rig.service.Prepared(), std::set<int>{1});
    ASSERT_TRUE(rig.Answer());
    EXPECT_EQ(rig.service.Calls().back(), "Release #1");
    rig.ExpectAllFreed();
}

TEST(AsyncServiceRegistration, AWithdrawWhileRegisteringWaitsForTheAnswer) {
    RegistrationRig rig;
    rig.registration.Register(Record("Office PC"));
    rig.registration.Withdraw();
    // The repeated Withdraw must not queue a second deregistration; the final count of four calls
    // checks it.
    rig.registration.Withdraw();
    EXPECT_EQ(rig.service.Calls(), (Calls{"Prepare Office PC", "Register #1"}));
    // The answer itself sends the deregistration.
    ASSERT_TRUE(rig.Answer());
    EXPECT_EQ(rig.service.Calls().back(), "Deregister #1");
    ASSERT_TRUE(rig.Answer());
    rig.ExpectAllFreed();
    EXPECT_EQ(rig.service.Calls().size(), 4u);
}

TEST(AsyncServiceRegistration, ANewerRegistrationWaitsForTheOlderOneToGo) {
    RegistrationRig rig;
    rig.registration.Register(Record("A"));
    rig.registration.Withdraw();
    // While record #1's registration is unanswered, each Register and Withdraw only changes what
    // is wanted; nothing more is sent yet.
    rig.registration.Register(Record("B"));
    rig.registration.Withdraw();
    rig.registration.Register(Record("C"));
    // This answer finds a withdraw pending, so it starts A's deregistration; C is prepared only
    // after Release #1.
    ASSERT_TRUE(rig.Answer());
    EXPECT_EQ(rig.service.Calls().back(), "Deregister #1");
    ASSERT_TRUE(rig.Answer());
    // B was wanted only in between and is never made.
    EXPECT_EQ(rig.service.Calls(), (Calls{"Prepare A", "Register #1", "Deregister #1", "Release #1",
                                          "Prepare C", "Register #2"}));
    ASSERT_TRUE(rig.Answer());
    EXPECT_EQ(rig.service.Prepared(), std::set<int>{2});

    // A Register without a Withdraw before it replaces the registration all the same.
    rig.registration.Register(Record("D"));
    EXPECT_EQ(rig.service.Calls().back(), "Deregister #2");
    ASSERT_TRUE(rig.Answer());
    EXPECT_EQ(rig.service.Calls().back(), "Register #3");
    // Overlaps must stay zero: each replacement deregistered and released the old record before
    // the new one was registered.
    EXPECT_EQ(rig.service.Overlaps(), 0);
}

TEST(AsyncServiceRegistration, AFailedRegistrationIsFreedAndNotTriedAgain) {
    RegistrationRig rig;
    rig.registration.Register(Record("A"));
    // A failed registration answer releases the record at once with no deregistration, so the
    // later Withdraw finds nothing to send.
    ASSERT_TRUE(rig.Answer(false));
    EXPECT_EQ(rig.service.Calls(), (Calls{"Prepare A", "Register #1", "Release #1"}));
    rig.registration.Withdraw();
    rig.ExpectAllFreed();
    EXPECT_EQ(rig.service.Calls().size(), 3u);

    // A failed deregistration ends the registration too.
    rig.registration.Register(Record("B"));
    ASSERT_TRUE(rig.Answer());
    rig.registration.Withdraw();
    // A failed deregistration answer still releases record #2, leaving nothing prepared.
    ASSERT_TRUE(rig.Answer(false));
    rig.ExpectAllFreed();
}

TEST(AsyncServiceRegistration, RefusedRequestsAreFreedAndTheNextRecordStillGoes) {
    RegistrationRig rig;
    // A refused Prepare leaves nothing to release, and the following Register goes ahead
    // regardless.
    rig.service.prepareSucceeds = false;
    rig.registration.Register(Record("A"));
    rig.service.prepareSucceeds = true;
    // A Register refused in the call itself will never be answered, so the record is released
    // immediately.
    rig.service.registerAccepted = false;
    rig.registration.Register(Record("B"));
    EXPECT_EQ(rig.service.Calls(),
              (Calls{"Prepare A refused", "Prepare B", "Register #1 refused", "Release #1"}));
    rig.ExpectAllFreed();

    rig.service.registerAccepted = true;
    // The refused deregistration releases #2 at once, so D is prepared and registered without
    // waiting for any answer.
    rig.service.deregisterAccepted = false;
    rig.registration.Register(Record("C"));
    ASSERT_TRUE(rig.Answer());
    rig.registration.Withdraw();
    rig.registration.Register(Record("D"));
    EXPECT_EQ(
        rig.service.Calls(),
        (Calls{"Prepare A refused", "Prepare B", "Register #1 refused", "Release #1", "Prepare C",
               "Register #2", "Deregister #2 refused", "Release #2", "Prepare D", "Register #3"}));
}

TEST(AsyncServiceRegistration, StrayAnswersOnlyHaveTheirResultFreed) {
    RegistrationRig rig;
    rig.registration.Register(Record("A"));
    int stranger = 99;
    // An answer for a handle the registration never issued, or a null one, only has its result
    // freed and leaves the pending request untouched.
    rig.registration.Completed(&stranger, true, rig.service.MakeResult());
    rig.registration.Completed(nullptr, false, nullptr);
    EXPECT_EQ(rig.service.UnfreedResults(), 0u);
    EXPECT_EQ(rig.service.Calls(), (Calls{"Prepare A", "Register #1"}));
    // Still waiting for its own answer: a withdraw doesn't go out yet.
    rig.registration.Withdraw();
    EXPECT_EQ(rig.service.Calls().size(), 2u);
    ASSERT_TRUE(rig.Answer());
    ASSERT_TRUE(rig.Answer());
    rig.ExpectAllFreed();
}

// A service that answers before its call returns.
class AnsweringAtOnce : public FakeAsyncDnsSdService {
public:
    bool BeginRegister(Handle registration) override {
        const bool accepted = FakeAsyncDnsSdService::BeginRegister(registration);
        // Answers inside the Begin call, so Completed runs before BeginRegister or BeginDeregister
        // has returned to the registration.
        if (accepted && owner) Answer(*owner);
        return accepted;
    }
    bool BeginDeregister(Handle registration) override {
        const bool accepted = FakeAsyncDnsSdService::BeginDeregister(registration);
        if (accepted && owner) Answer(*owner);
        return accepted;
    }
    // Set after construction, since the registration needs the service first; while it is null,
    // the fake never answers on its own.
    AsyncServiceRegistration* owner = nullptr;
};

TEST(AsyncServiceRegistration, AnAnswerBeforeTheCallReturnsIsHandled) {
    AnsweringAtOnce service;
    AsyncServiceRegistration registration(service);
    service.owner = &registration;
    registration.Register(Record("A"));
    // Every request was answered inside its own call, so this replacement finds A already
    // registered and deregisters it straight away.
    registration.Register(Record("B"));
    // B's deregistration is also answered inside the call, so Finish succeeds well within the
    // timeout.
    EXPECT_TRUE(registration.Finish(milliseconds(100)));
    EXPECT_EQ(service.Calls(), (Calls{"Prepare A", "Register #1", "Deregister #1", "Release #1",
                                      "Prepare B", "Register #2", "Deregister #2", "Release #2"}));
    EXPECT_TRUE(service.Prepared().empty());
    EXPECT_EQ(service.UnfreedResults(), 0u);
}

TEST(AsyncServiceRegistration, FinishWithdrawsAndWaitsForTheAnswersFromAnotherThread) {
    RegistrationRig rig;
    rig.registration.Register(Record("A"));
    // Counts only the answers that found a request, two in all: Finish must keep waiting through
    // the registration's answer and then the deregistration that Finish sent.
    std::thread answering([&] {
        for (int answers = 0; answers < 2;) {
            std::this_thread::sleep_for(milliseconds(20));
            if (rig.Answer()) ++answers;
        }
    });
    const bool finished = rig.registration.Finish(milliseconds(5000));
    answering.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(rig.service.Calls(),
              (Calls{"Prepare A", "Register #1", "Deregister #1", "Release #1"}));
    rig.ExpectAllFreed();
}

TEST(AsyncServiceRegistration, FinishGivesUpOnAServiceThatNeverAnswers) {
    RegistrationRig rig;
    rig.registration.Register(Record("A"));
    const auto started = std::chrono::steady_clock::now();
    // With no answers coming, Finish returns false only after the full 50 ms.
    EXPECT_FALSE(rig.registration.Finish(milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(50));
    // Nothing is freed under an outstanding request; a late answer still finds it all.
    EXPECT_EQ(rig.service.Prepared(), std::set<int>{1});
    ASSERT_TRUE(rig.Answer());
    ASSERT_TRUE(rig.Answer());
    rig.ExpectAllFreed();
    // With everything answered, even a zero timeout lets Finish return true.
    EXPECT_TRUE(rig.registration.Finish(milliseconds(0)));
}

TEST(AsyncServiceRegistration, QuickChangesWhileAnswersArriveLeakNothingAndNeverOverlap) {
    RegistrationRig rig;
    std::atomic<bool> stop{false};
    // Answers whatever is outstanding as fast as it can, so answers race with the main thread's
    // Register and Withdraw calls.
    std::thread answering([&] {
        while (!stop) {
            if (!rig.Answer()) std::this_thread::yield();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        rig.registration.Withdraw();
        // Only seven names are used, so a name is often registered again soon after it was
        // withdrawn.
        rig.registration.Register(Record("R" + std::to_string(i % 7)));
        if (i % 3 == 0) rig.registration.Withdraw();
    }
    rig.registration.Register(Record("Last"));
    const bool finished = rig.registration.Finish(milliseconds(5000));
    stop = true;
    answering.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(rig.service.Overlaps(), 0);
    rig.ExpectAllFreed();

    // Each registration went through its requests in order, and once a newer one was
    // prepared, no request touched an older one.
    std::map<int, std::string> steps;
    int newest = 0;
    for (const std::string& call : rig.service.Calls()) {
        // Each Prepare takes the next id; every other call names its id after '#', and its first
        // letter is appended to that id's sequence.
        if (call.rfind("Prepare", 0) == 0) {
            steps[++newest] += 'P';
            continue;
        }
        const int id = std::stoi(call.substr(call.find('#') + 1));
        // A request for any id but the newest prepared one means an older record was touched after
        // a newer one was prepared.
        EXPECT_EQ(id, newest) << call;
        steps[id] += call[0];
    }
    // How many registrations the answers let through depends on the scheduler; at least the
    // first one was made and taken back.
    EXPECT_GE(newest, 1);
    // Every record went Prepare, Register, Deregister, Release once each, in that order, with no
    // step skipped or repeated.
    for (const auto& [id, sequence] : steps) EXPECT_EQ(sequence, "PRDR") << "#" << id;
}

}  // namespace
