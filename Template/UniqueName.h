#pragma once

// Free names for the tag and text templates, whose names are unique in their table.
// Internal to those managers.
#include "Common/MessageRaising.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"

namespace Common::Template::Detail {

// wanted when free in table (column "Name", compared as the database compares names);
// otherwise the candidate grows by the next counter: Box, Box2, Box23, Box234, ...
// Raises Kavo::ApplicationException(messageId) after 1000 candidates, or as soon as a
// candidate would be longer than the column takes: such a name could never be stored.
inline CString UniqueName(Kavo::Data::DataConnection& connection, const char* table, const CString& wanted,
                          unsigned int messageId) {
    using Kavo::Data::Sql::Format;
    using Kavo::Data::Sql::Fragment;
    constexpr int MaxCandidates = 1000;
    CString candidate = wanted;
    for (int counter = 1;;) {
        Kavo::Data::DataRecordset rows = connection.Execute(
            Format("SELECT COUNT(*) AS [Taken], [Name] FROM %s WHERE [Name]='%s'", Fragment(table), candidate));
        // The database's comparison decides: a name it finds is taken whatever its case.
        if (rows.Eof() || rows.GetLong("Taken") <= 0) return candidate;
        if (++counter > MaxCandidates) RaiseMessage<Kavo::ApplicationException>(messageId);
        CString next;
        next.Format("%s%d", candidate, counter);
        if (StringHelper::CountCharacters(next.view()) > rows.GetFieldDefinedSize("Name"))
            RaiseMessage<Kavo::ApplicationException>(messageId);
        candidate = next;
    }
}

} // namespace Common::Template::Detail
