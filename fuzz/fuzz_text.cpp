// Text helpers. Properties: case folding is idempotent and the case-insensitive comparison
// is an order (equal to its own folding, antisymmetric, transitive), which indexes on
// folded names rely on; an object id made from any name passes the object id check, and
// a valid id is made into itself; a date written as text reads back as the same date,
// and a date read from text is written and read again unchanged.
#include "FuzzCheck.h"

#include "Framework/COleDateTime.h"
#include "Framework/TextCase.h"
#include "Framework/Variant.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Security/Cryptography/Simple.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

using FuzzCheck::Check;

// Reduces any comparison result to -1, 0 or 1, so results that differ only in size compare equal;
// Sign(-7) is 0 - 1 = -1.
int Sign(int value) { return (value > 0) - (value < 0); }

// Idempotence and equality with its own foldings use a alone; all three strings together cover
// antisymmetry and transitivity.
void CaseFolding(const std::string& a, const std::string& b, const std::string& c) {
    const std::string lower = Framework::ToLowerText(a);
    const std::string upper = Framework::ToUpperText(a);
    Check(Framework::ToLowerText(lower) == lower, "lower case is idempotent", a);
    Check(Framework::ToUpperText(upper) == upper, "upper case is idempotent", a);
    Check(Framework::CompareNoCase(a, a) == 0, "a text equals itself", a);
    Check(Framework::CompareNoCase(a, lower) == 0, "a text equals its lower case", a);
    Check(Framework::CompareNoCase(a, upper) == 0, "a text equals its upper case", a);
    const int ab = Sign(Framework::CompareNoCase(a, b));
    // Swapping the arguments must flip the sign, so if "a" against "B" gives -1 then "B" against
    // "a" must give +1.
    Check(ab == -Sign(Framework::CompareNoCase(b, a)), "comparison is antisymmetric");
    const int bc = Sign(Framework::CompareNoCase(b, c));
    // Transitivity is only tested when its premise holds, a not above b and b not above c; for
    // other inputs nothing follows about a and c.
    if (ab <= 0 && bc <= 0) Check(Framework::CompareNoCase(a, c) <= 0, "comparison is transitive");
    if (ab == 0 && bc == 0) Check(Framework::CompareNoCase(a, c) == 0, "equality is transitive");
}

// When Refusable reports that MakeValidObjectID refused the name, nothing more is checked for it.
void ObjectIds(const std::string& name) {
    const CString text(name);
    CString id;
    if (!FuzzCheck::Refusable([&] { id = StringHelper::MakeValidObjectID(text); })) return;
    // An empty id is allowed and goes unchecked; the loop below demands a non-empty id only for
    // names that hold an ASCII letter or digit.
    if (!id.IsEmpty()) Check(StringHelper::IsValidObjectID(id), "a made object id is valid", id.view());
    for (const char ch : name)
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
            Check(!id.IsEmpty(), "a name with a letter or digit gives an object id", name);
    // A valid id must be a fixed point, so making an id from it gives back the same text.
    if (StringHelper::IsValidObjectID(text))
        Check(StringHelper::MakeValidObjectID(text) == text, "a valid object id is made into itself", name);
}

void DateFromParts(FuzzedDataProvider& data) {
    // Each part is drawn within its own range, but day goes up to 31 regardless of month, so dates
    // such as 30 February come out invalid.
    const int year = data.ConsumeIntegralInRange(100, 9999);
    const int month = data.ConsumeIntegralInRange(1, 12);
    const int day = data.ConsumeIntegralInRange(1, 31);
    const int hour = data.ConsumeIntegralInRange(0, 23);
    const int minute = data.ConsumeIntegralInRange(0, 59);
    const int second = data.ConsumeIntegralInRange(0, 59);
    const COleDateTime date(year, month, day, hour, minute, second);
    if (!date.IsValid()) {
        // Every other part is in range by construction, so only a day past its month's end can
        // make the date invalid; 2023-02-29 has day 29 > 28 and passes.
        Check(day > 28, "only days past the 28th can be out of their month");
        return;
    }
    Check(date.GetYear() == year && date.GetMonth() == month && date.GetDay() == day && date.GetHour() == hour &&
              date.GetMinute() == minute && date.GetSecond() == second,
          "a date gives back its parts");
    const CString text = date.Format();
    COleDateTime read;
    Check(read.ParseDateTime(text) && read == date, "a date written as text reads back", text.view());
    // The same date is also sent through the variant conversion helpers, which format and parse on
    // their own path.
    const CString variantText = Kavo::Convert::ToString(_variant_t(date));
    Check(Kavo::Convert::ToDateTime(_variant_t(variantText)) == date, "a date variant's text reads back",
          variantText.view());
}

void DateFromText(const std::string& text) {
    COleDateTime date;
    // Text that does not parse, or parses to an invalid date, is skipped; the property covers only
    // dates the parser accepts.
    if (!date.ParseDateTime(text.c_str()) || !date.IsValid()) return;
    const CString written = date.Format();
    COleDateTime again;
    Check(again.ParseDateTime(written) && again == date, "a date read from text is written and read unchanged",
          text + " -> " + written.str());
}

} // namespace

// Runs once before any input; 100 GUID texts from the generator must all pass IsValidObjectID.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The generator of object ids for new objects must satisfy the check.
    for (int i = 0; i < 100; ++i) {
        const CString guid = Kavo::Security::Cryptography::Simple::GetGuidString();
        Check(StringHelper::IsValidObjectID(guid), "a GUID text is a valid object id", guid.view());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // a, b and c take the first bytes; once input runs out the provider yields empty strings and
    // range minimums, so DateFromParts then builds 0100-01-01 00:00:00.
    FuzzedDataProvider data(bytes, size);
    const std::string a = data.ConsumeRandomLengthString(256);
    const std::string b = data.ConsumeRandomLengthString(256);
    const std::string c = data.ConsumeRandomLengthString(256);
    CaseFolding(a, b, c);
    ObjectIds(a);
    DateFromText(b);
    DateFromParts(data);
    return 0;
}
