// Culture guards, diagnostic slots and date helpers: the small services beside the conversions.
#include "Kavo/Convert.h"
#include "Kavo/Core/ComHelper.h"
#include "Kavo/Globalization/CultureInfo.h"
#include "Kavo/System/Diagnostics/Debug.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>
#include <thread>
#include <vector>

using Kavo::Globalization::CultureCleanup;
using Kavo::Globalization::CultureInfo;
using Kavo::System::Diagnostics::Debug;

// CultureCleanup guards restore the culture that was current before their push. They nest in stack
// order and can be moved, and a moved-from guard restores nothing, so the invariant culture is
// undone exactly once at the end of the inner block.
TEST(CultureInfo, PushedCultureLastsAsLongAsItsGuard) {
    const CultureInfo before = CultureInfo::GetCurrentCulture();
    EXPECT_TRUE(CultureInfo::GetInvariantCulture().IsInvariant());
    EXPECT_EQ(CultureInfo::GetInvariantCulture().GetName(), "");
    {
        CultureCleanup outer = CultureInfo::PushThreadCulture(CultureInfo("C.utf8"));
        EXPECT_EQ(CultureInfo::GetCurrentCulture().GetName(), "C.utf8");
        {
            CultureCleanup inner = CultureInfo::PushThreadCulture(CultureInfo::GetInvariantCulture());
            EXPECT_TRUE(CultureInfo::GetCurrentCulture().IsInvariant());
            CultureCleanup moved(std::move(inner)); // only the new owner restores
        }
        EXPECT_EQ(CultureInfo::GetCurrentCulture().GetName(), "C.utf8");

        // Each thread has its own current culture.
        std::string seen;
        // A new thread still sees the culture from before the pushes, which shows that
        // PushThreadCulture changes only the calling thread.
        std::thread([&] { seen = CultureInfo::GetCurrentCulture().GetName().str(); }).join();
        EXPECT_EQ(seen, before.GetName().str());

        // Restore undoes the push early. The later destruction of outer must then leave the
        // culture alone, as the check after the block confirms.
        outer.Restore();
        EXPECT_EQ(CultureInfo::GetCurrentCulture(), before);
    }
    EXPECT_EQ(CultureInfo::GetCurrentCulture(), before);

    // A name the system has no locale for is still recorded, and undone.
    {
        // The name is kept even though no locale matches it, and the guard still restores the
        // earlier culture on leaving the block.
        CultureCleanup guard = CultureInfo::PushThreadCulture(CultureInfo("xx_NOWHERE"));
        EXPECT_EQ(CultureInfo::GetCurrentCulture().GetName(), "xx_NOWHERE");
    }
    EXPECT_EQ(CultureInfo::GetCurrentCulture(), before);
}

// The German locale is used for its decimal comma, which would spoil invariant texts. Without that
// locale the test skips instead of failing.
TEST(CultureInfo, ConversionsStayInvariantUnderADecimalCommaLocale) {
    // The newlocale handle is only a probe. It is freed at once, and the push works from the name
    // alone.
    const locale_t probe = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0)) GTEST_SKIP() << "no de_DE.UTF-8 locale installed";
    freelocale(probe);

    CultureCleanup guard = CultureInfo::PushThreadCulture(CultureInfo("de_DE.UTF-8"));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1,5"); // the thread's C library follows the culture...
    EXPECT_EQ(Kavo::Convert::ToBString(1.5), "1.5"); // ...our texts do not
    // Parsing ignores the thread's culture as well as formatting does.
    EXPECT_EQ(Kavo::Convert::ToDouble(_variant_t("1.5")), 1.5);
    {
        CultureCleanup invariant = CultureInfo::PushThreadCulture(CultureInfo::GetInvariantCulture());
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        EXPECT_STREQ(buffer, "1.5");
    }
    // Leaving the inner guard brings back the German culture, not a default one, because each
    // guard restores what was current when it was pushed.
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1,5");
}

// Debug slots are named values shared by the whole process. A slot never set reads as an empty
// variant, and names must match exactly, including letter case.
TEST(DebugSlots, HoldProcessWideValues) {
    EXPECT_TRUE(Debug::GetSlotValue("never set").IsEmpty());
    Debug::SetSlotValue("slot test", _variant_t(3));
    EXPECT_EQ(Debug::GetSlotValue("slot test"), _variant_t(3));
    Debug::SetSlotValue("slot test", _variant_t("replaced"));
    EXPECT_EQ(Debug::GetSlotValue("slot test"), _variant_t("replaced"));
    EXPECT_TRUE(Debug::GetSlotValue("Slot Test").IsEmpty()); // names are exact

    // AddToSlotValue starts an unset slot at zero and returns the new total: 0 + 1 = 1, then 1 - 3
    // = -2. The total is stored back as an int variant.
    EXPECT_EQ(Debug::AddToSlotValue("slot count", 1), 1);
    EXPECT_EQ(Debug::AddToSlotValue("slot count", -3), -2);
    EXPECT_EQ(Debug::GetSlotValue("slot count"), _variant_t(-2));
    // The slot holds the text "replaced", which cannot be added to.
    EXPECT_THROW(Debug::AddToSlotValue("slot test", 1), Kavo::InvalidCastException); // holds "replaced"

    // Threads writing their own slots see their own values; a shared count loses no step.
    std::vector<std::thread> threads;
    // Each of the four threads increments its own slot 2000 times with a separate get and set.
    // That is correct only because no other thread touches the slot. The shared slot uses
    // AddToSlotValue, so reaching 4 × 2000 = 8000 shows that no concurrent add is lost.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const std::string name = "slot thread " + std::to_string(t);
            for (int i = 1; i <= 2000; ++i) {
                const int count = Kavo::Convert::ToInt(Debug::GetSlotValue(name.c_str()));
                Debug::SetSlotValue(name.c_str(), _variant_t(count + 1));
                Debug::AddToSlotValue("slot shared", 1);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(Debug::GetSlotValue(("slot thread " + std::to_string(t)).c_str()), _variant_t(2000));
    EXPECT_EQ(Debug::GetSlotValue("slot shared"), _variant_t(8000));
}

// IsDateValid rejects null dates, dates that do not exist and day numbers out of range.
// ResetDateIfInvalid turns those into null status and leaves valid ones, including the negative
// OLE date -1.25, unchanged. ResetDate makes any date null.
TEST(ComHelper, InvalidDatesBecomeNull) {
    COleDateTime invalid;
    // There is no 30 February, so this date is one that IsDateValid must reject.
    invalid.SetDate(2023, 2, 30);
    const struct {
        COleDateTime date;
        bool valid;
        COleDateTime::DateTimeStatus afterReset;
    } cases[] = {
        {COleDateTime(2024, 1, 1, 0, 0, 0), true, COleDateTime::valid},
        {COleDateTime(-1.25), true, COleDateTime::valid},
        {COleDateTime::Null(), false, COleDateTime::null},
        {invalid, false, COleDateTime::null},
        {COleDateTime(1e9), false, COleDateTime::null},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.GetOleDate());
        EXPECT_EQ(ComHelper::IsDateValid(c.date), c.valid);
        COleDateTime date = c.date;
        ComHelper::ResetDateIfInvalid(date);
        EXPECT_EQ(date.GetStatus(), c.afterReset);
        if (c.valid) {
            EXPECT_EQ(date, c.date);
        }
        ComHelper::ResetDate(date);
        EXPECT_TRUE(date.IsNull());
    }
}
