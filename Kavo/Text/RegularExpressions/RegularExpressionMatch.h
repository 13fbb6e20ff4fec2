#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <vector>

namespace Kavo::Text::RegularExpressions {

// One capture group of a match. Positions and lengths count bytes of the UTF-8 subject.
struct KTWEB_API RegularExpressionGroup {
    bool Success = false; // false for a group that took no part in the match
    int Index = -1;       // -1 when the group did not match
    int Length = 0;
    CString Value;        // empty when the group did not match
};

// One match: the whole matched text (group 0) and its capture groups. Value type.
class KTWEB_API RegularExpressionMatch {
public:
    RegularExpressionMatch() = default;
    explicit RegularExpressionMatch(std::vector<RegularExpressionGroup> groups) : m_groups(std::move(groups)) {}

    const CString& GetValue() const { return GetGroup(0).Value; }
    int GetIndex() const { return GetGroup(0).Index; }
    int GetLength() const { return GetGroup(0).Length; }

    // Capture groups 1..n, in pattern order (SubMatch(0) is group 1).
    int GetSubMatchCount() const { return m_groups.empty() ? 0 : static_cast<int>(m_groups.size()) - 1; }
    const CString& GetSubMatch(int index) const { return GetGroup(index + 1).Value; }
    // Group by number: 0 is the whole match. An out-of-range number gives an unmatched group.
    const RegularExpressionGroup& GetGroup(int number) const;
    const std::vector<RegularExpressionGroup>& GetGroups() const { return m_groups; }

private:
    std::vector<RegularExpressionGroup> m_groups;
};

} // namespace Kavo::Text::RegularExpressions
