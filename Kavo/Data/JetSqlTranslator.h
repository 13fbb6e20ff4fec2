#pragma once

#include "Framework/Export.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kavo::Data {

// A constant lifted out of a statement; it is bound as a parameter, so statements that
// differ only in their constants share one prepared statement.
struct SqlLiteral {
    enum class Kind { Integer, Real, Text };
    Kind kind = Kind::Integer;
    long long integer = 0;
    double real = 0.0;
    std::string text;
    std::size_t position = 0; // where the constant stands in the statement text
    std::size_t length = 0;
};

// What translation needs to know of the database: the views and their columns (views
// expose dotted names such as "PageItem.ID").
class SqlSchemaLookup {
public:
    virtual bool IsView(std::string_view name) const = 0;
    // The view column that qualifier.column names: the column "qualifier.column", else a
    // column "column" that comes from the table qualifier; empty when there is none.
    virtual std::string ViewColumn(std::string_view view, std::string_view qualifier, std::string_view column) const = 0;

protected:
    ~SqlSchemaLookup() = default;
};

// Turns statements of the Jet dialect, as the object model writes them, into SQLite
// statements with the same meaning:
// - [bracketed] names and bare column names become quoted identifiers, so reserved
//   words of either engine can be column names;
// - 'text' and "text" are text constants, #m/d/Y H:M:S# a date (an OLE date number),
//   TRUE and FALSE are 1 and 0 (yes/no columns hold 1 and 0);
// - SELECT TOP n becomes LIMIT n at the end of that SELECT (rows tied with the n-th
//   are not added, as Jet would: callers read the first rows only);
// - a qualified name such as [PageItem].[ID] or Article.ID that names no table of the
//   statement but a column of a view in it becomes that view column ("PageItem.ID";
//   [PageItem].[ObjectID] is the view's ObjectID, which comes from PageItem);
// - a subquery compared as one value (x = (SELECT ...), (SELECT ...) = x, also in more
//   parentheses or beside any other operator) must yield at most one row, else the
//   statement fails, as on Jet, instead of comparing with an arbitrary row;
// - a number may start with "." where no operand stands before it (SELECT .5);
// - DELETE * FROM t is DELETE FROM t; a MOD b is a % b;
// - a [NOT] LIKE b [ESCAPE c] calls our LIKE function (letter case ignored as Jet
//   ignores it); its operands are what stands between the comparison operators,
//   commas, parentheses and keywords around it (parenthesise anything else).
// Jet's & concatenation, TOP n PERCENT, a TOP inside UNION, parameter markers, a
// second statement after ";", a `back-quoted` name holding "]" and a NUL character
// outside a text literal are refused with a DatabaseException rather than run with
// another meaning. Stateless; safe from any thread.
class KTWEB_API JetSqlTranslator {
public:
    enum class StatementKind {
        Query,     // SELECT
        Change,    // INSERT, UPDATE, DELETE
        Definition // anything else (CREATE, DROP, PRAGMA...): translated, never parameterised
    };

    struct Parameterized {
        std::string shape;                // the statement with every constant replaced by "?"
        std::vector<SqlLiteral> literals; // the constants in order
        StatementKind kind = StatementKind::Query;
    };

    // Splits a statement into its shape and its constants. Numbers after TOP and in
    // ORDER BY / GROUP BY (column positions) stay in the shape. Raises DatabaseException
    // for text that cannot be read (unterminated literal or name, bad date literal,
    // a second statement, a "?" marker, a name or NUL that would end it early).
    static void Parameterize(std::string_view jetSql, Parameterized& out);

    // Reads the constants of jetSql when it is model (a statement Parameterize split into
    // modelLiterals) with other constants of the same kinds in the same places: it then
    // has the model's shape and kind, and literals receives its constants. False when
    // the texts differ in anything else. Cheaper than Parameterize, as the text between
    // the constants is compared rather than read token by token. Raises as Parameterize
    // does for a constant that cannot be read (a bad date).
    static bool MatchConstants(std::string_view jetSql, std::string_view model,
                               const std::vector<SqlLiteral>& modelLiterals, std::vector<SqlLiteral>& literals);

    // The engine a translation is for.
    enum class Dialect {
        SQLite,
        // PostgreSQL: parameters are $1, $2 ...; a one-value subquery needs no guard (the
        // server refuses one that yields several rows); a [NOT] LIKE b [ESCAPE c] becomes
        // a [NOT] ILIKE b ESCAPE c, with ESCAPE '' when none is given, since the server
        // would otherwise take "\" as the escape character. Names keep their spelling:
        // quoted, they compare with letter case on the server.
        PostgreSQL
    };

    // The SQLite text of a shape; its "?" become ?1, ?2, ... in order. With forUpdate
    // the row id is selected first, as the column "ktweb_rowid" (on a server the row's
    // ctid).
    static std::string Translate(std::string_view shape, StatementKind kind, const SqlSchemaLookup& schema,
                                 bool forUpdate = false, Dialect dialect = Dialect::SQLite);

    // Name of the aggregate that guards one-value subqueries (registered per connection).
    static constexpr const char* SingleValueFunction = "ktweb_single_value";
    // Name of our LIKE function (registered per connection): a LIKE b [ESCAPE c] runs as
    // ktweb_like(b, a[, c]), the arguments in the order of SQLite's like(), whose
    // built-in meaning stays as it is.
    static constexpr const char* LikeFunction = "ktweb_like";
    // Name of the hidden row-id column of record sets opened for update.
    static constexpr const char* RowIdColumn = "ktweb_rowid";
};

} // namespace Kavo::Data
