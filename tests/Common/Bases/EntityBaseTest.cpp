/*
 * Unit tests for the entity base class and the manager base, driven through ProbeEntity, which
 * reaches the protected XML value block through Load and Save and records what the load hook
 * receives. The unique number and the live instance count are checked across copies. The instance
 * count is read from a diagnostic slot, and it is also checked with junk text in that slot and
 * under four threads. The value block is saved and loaded again with markup characters in its
 * text, and Dump must indent every line it writes.
 */
#include "Common/EntityBase.h"
#include "Common/ManagerBase.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/System/Diagnostics/Debug.h"
#include "Kavo/Text/StringBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A small entity that exposes the value block and records what the hooks saw.
class ProbeEntity : public Common::EntityBase {
public:
    // When set, Validate throws, but only for part -1; IsValid must then return false, which holds
    // only if IsValid validates part -1.
    bool failValidation = false;
    // Counts OnLoadValues calls, so a test can tell whether loading reached the hook at all.
    int loadCalls = 0;
    CString loadedName;
    // Empty means OnStoreValues writes no name element.
    CString nameToStore;

    void Validate(int part) override {
        if (failValidation && part == -1) throw ValidationException("invalid");
    }
    // The base Dump is appended verbatim and the builder indents the Name line; at level 1 the
    // expected text is "  Unique = N\n  Name = x\n".
    CString Dump(unsigned int indentLevel) const override {
        Kavo::Text::StringBuilder text(indentLevel);
        text.AppendVerbatim(EntityBase::Dump(indentLevel));
        text << "Name = " << nameToStore << "\n";
        return std::move(text).ToString();
    }
    void Load(const CString& xml) { LoadValues(xml); }
    CString Save() const { return StoreValues(); }

protected:
    void OnLoadValues(IXMLDOMNodePtr& node) override {
        ++loadCalls;
        // The query is made relative to the node the hook receives, so it finds a name element
        // written directly under it by OnStoreValues.
        loadedName = node.SelectSingleNode("name").GetText();
    }
    void OnStoreValues(IXMLDOMElementPtr& element) const override {
        if (nameToStore.IsEmpty()) return;
        IXMLDOMElementPtr child = element.GetOwnerDocument().CreateElement("name");
        // PutText gets the raw text; the round-trip test feeds "<", "&", quotes and "]]>" through
        // it and expects them back unchanged.
        child.PutText(nameToStore);
        element.AppendChild(child);
    }
};

// The slot is empty before any entity has been counted, which reads as 0.
long LiveEntities() {
    const _variant_t v = Kavo::System::Diagnostics::Debug::GetSlotValue(Common::EntityBase::InstanceCountSlot);
    return v.IsEmptyOrNull() ? 0 : Kavo::Convert::ToLong(v);
}

} // namespace

TEST(EntityBase, UniqueIsDrawnOnceAndKeptByCopies) {
    ProbeEntity entity;
    const unsigned int first = entity.GetUnique();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(entity.GetUnique(), first);
    ProbeEntity copy(entity);
    EXPECT_EQ(copy.GetUnique(), first);
    // ResetUnique must draw a new nonzero number; the test does not require it to differ from the
    // old one.
    entity.ResetUnique();
    EXPECT_NE(entity.GetUnique(), 0u);
}

TEST(EntityBase, IsValidSwallowsValidationFailures) {
    ProbeEntity entity;
    EXPECT_TRUE(entity.IsValid());
    entity.failValidation = true;
    EXPECT_FALSE(entity.IsValid());
}

TEST(EntityBase, InstancesAreCounted) {
    // The count is taken first because other live entities may already exist.
    const long before = LiveEntities();
    {
        auto a = std::make_unique<ProbeEntity>();
        ProbeEntity b(*a);
        EXPECT_EQ(LiveEntities(), before + 2);
        EXPECT_EQ(Common::EntityBase::GetInstanceCount(), LiveEntities());
    }
    EXPECT_EQ(LiveEntities(), before);
}

// Counting must neither throw (a destructor that throws ends the process) nor depend on
// what else sits in the diagnostic slots, and must hold up across threads.
TEST(EntityBase, CountingNeverThrowsAndHoldsAcrossThreads) {
    using Kavo::System::Diagnostics::Debug;
    const long before = LiveEntities();
    // The slot is overwritten with text, yet afterwards it must read before + 2, so the count is
    // not read back from the slot.
    Debug::SetSlotValue(Common::EntityBase::InstanceCountSlot, _variant_t("not a number"));
    EXPECT_NO_THROW({
        ProbeEntity entity;
        ProbeEntity copy(entity);
        EXPECT_EQ(LiveEntities(), before + 2);
    });
    EXPECT_EQ(LiveEntities(), before);

    // Four threads each make 2000 entities and 2000 copies; any lost update would leave the final
    // count different from before.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                ProbeEntity entity;
                ProbeEntity copy(entity);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(LiveEntities(), before);
}

TEST(EntityBase, ValueBlockRoundTrip) {
    ProbeEntity entity;
    const CString empty = entity.Save();
    EXPECT_NE(empty.Find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), -1) << empty;
    EXPECT_NE(empty.Find("<root"), -1) << empty;
    // Searching from index 1 skips the leading declaration, so any second "<?xml" anywhere fails.
    EXPECT_EQ(empty.Find("<?xml", 1), -1) << "one declaration only: " << empty;

    entity.nameToStore = "A <b> & \"c\" ]]>";
    ProbeEntity other;
    other.Load(entity.Save());
    EXPECT_EQ(other.loadCalls, 1);
    EXPECT_EQ(other.loadedName, entity.nameToStore);

    ProbeEntity untouched;
    // Neither empty text nor a document whose root is not "root" may reach the load hook.
    untouched.Load("");
    untouched.Load("<?xml version='1.0'?><other/>");
    EXPECT_EQ(untouched.loadCalls, 0);
}

TEST(EntityBase, DumpIndentsEveryLine) {
    ProbeEntity entity;
    entity.nameToStore = "x";
    const unsigned int unique = entity.GetUnique();
    CString expected;
    expected.Format("  Unique = %u\n  Name = x\n", unique);
    EXPECT_EQ(entity.Dump(1), expected);
}

TEST(ManagerBase, IsValidByDefault) {
    Common::ManagerBase manager;
    EXPECT_TRUE(manager.IsValid());
    EXPECT_TRUE(manager.IsEmpty());
}
