/*
 * Checks that the static Log and ProcessPendingEvents shortcuts reach only the Abstractor
 * installed with SetCurrent, through its log target and services. A recording fake captures what
 * is logged and a counting fake counts service calls. The tests also check that destroying the
 * installed instance empties the slot and that SetCurrent returns the instance it replaced.
 */
#include "Kavo/Gui/Abstractor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RecordingLog : Gui::LogTarget {
    std::vector<CString> lines;
    void Write(const CString& text) override { lines.push_back(text); }
};

struct CountingServices : Gui::Services {
    int calls = 0;
    void ProcessPendingEvents() override { ++calls; }
};

TEST(AbstractorTest, ShortcutsReachTheInstalledHostOnly) {
    ASSERT_EQ(Gui::Abstractor::GetCurrent(), nullptr);
    Gui::Abstractor::Log("dropped"); // nothing installed: no effect, no crash
    Gui::Abstractor::ProcessPendingEvents();

    RecordingLog log;
    CountingServices services;
    {
        Gui::Abstractor host;
        EXPECT_EQ(Gui::Abstractor::SetCurrent(&host), nullptr);
        // The host has no target or services yet, so these calls reach nothing; the final checks
        // of exactly one logged line and two calls depend on that.
        Gui::Abstractor::Log("no target yet");
        Gui::Abstractor::ProcessPendingEvents();

        host.SetLogTarget(&log);
        host.SetServices(&services);
        Gui::Abstractor::Log("file status failed");
        Gui::Abstractor::ProcessPendingEvents();
        Gui::Abstractor::ProcessPendingEvents();
        EXPECT_EQ(Gui::Abstractor::GetCurrent()->GetLogTarget(), &log);
    }
    // Destroying the installed abstractor uninstalls it.
    EXPECT_EQ(Gui::Abstractor::GetCurrent(), nullptr);
    EXPECT_EQ(log.lines, std::vector<CString>{"file status failed"});
    EXPECT_EQ(services.calls, 2);
}

TEST(AbstractorTest, SetCurrentReturnsThePreviousOne) {
    Gui::Abstractor first;
    Gui::Abstractor second(nullptr, nullptr);
    Gui::Abstractor::SetCurrent(&first);
    EXPECT_EQ(Gui::Abstractor::SetCurrent(&second), &first);
    EXPECT_EQ(Gui::Abstractor::SetCurrent(nullptr), &second);
}

} // namespace
