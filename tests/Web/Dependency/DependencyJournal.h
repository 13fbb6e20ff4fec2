#pragma once

// A dependency manager for tests that only keeps a journal of the announcements.
#include "Web/WebDependencyManager.h"

#include <string>
#include <vector>

namespace WebTest {

// A test derives from it, overrides the announcements it watches and notes each one as a
// line of journal. The host operations do nothing.
class DependencyJournal : public Common::Webbing::WebDependencyManager {
public:
    explicit DependencyJournal(Common::Webbing::WebProject* web) : WebDependencyManager(web) {}

    std::vector<std::string> journal;

protected:
    // Notes "text before deleting", the flags as 1 or 0.
    void Note(const std::string& text, bool before, bool deleting) {
        journal.push_back(text + (before ? " 1" : " 0") + (deleting ? " 1" : " 0"));
    }
    // Notes "kind name id before deleting", for pages and page items.
    template <typename Entity> void NoteNamed(const char* kind, const Entity* entity, bool before, bool deleting) {
        Note(std::string(kind) + " " + entity->Name.str() + " " + std::to_string(entity->ID), before, deleting);
    }

    void HostOperation1() override {}
    void HostOperation2() override {}
    void HostOperation3() override {}
    void HostOperation4() override {}
    void HostOperation5() override {}
    void HostOperation6() override {}
    void HostOperation7() override {}
    void HostOperation8() override {}
    void HostOperation9() override {}
    void HostOperation10() override {}
};

} // namespace WebTest
