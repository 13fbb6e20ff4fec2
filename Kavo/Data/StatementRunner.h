#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace Kavo::Data {

class DataConnection;

// The dialect of a statement text given to StatementRunner.
enum class SqlDialect {
    Jet,   // as the object model writes it, translated (see JetSqlTranslator)
    SQLite // SQLite's own text, run as written
};

// Everything one statement gave: its columns and rows (values as the columns' declared
// types read them), and for a change the number of rows it changed.
struct KTWEB_API StatementResult {
    std::vector<CString> Columns;
    std::vector<std::vector<_variant_t>> Rows;
    bool ChangesDatabase = false; // the statement writes (INSERT, UPDATE, DELETE, CREATE, ...)
    long RowsChanged = 0;
    bool Truncated = false; // more rows than asked for were there
};

// Runs one statement for tools and diagnostics (ktweb sql, ktweb check) on an open
// connection, with the connection's collation and functions in place, so indexes are
// read in the order they were written. Exactly one statement: text after it (other
// than ";" and white space) is refused. A statement that would change the database is
// refused with a DatabaseException unless allowChanges is true; nothing is run then.
// Single-threaded, like the connection.
class KTWEB_API StatementRunner {
public:
    static StatementResult Run(DataConnection& connection, const CString& sql, SqlDialect dialect,
                               bool allowChanges,
                               std::size_t maxRows = std::numeric_limits<std::size_t>::max());
};

} // namespace Kavo::Data
