/*
 * Reads and writes one field of a record set's current row. Reading asks the cursor to check its
 * row, then takes the value either from the cursor's values held in memory or straight from the
 * live SQLite statement, converted by the column's kind. Writing needs a record set opened for
 * update and a result column that maps to a table column. The value is converted and checked for
 * that column, stored in the cursor's buffered row, and that column is marked dirty. Each failure
 * is raised as a DatabaseException carrying the cursor's statement text.
 */
#include "Kavo/Data/DataField.h"

#include "Framework/ComError.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataInternals.h"
#include "Kavo/Data/DatabaseException.h"

#include <fmt/format.h>

namespace Kavo::Data {
namespace {

// Always throws. The value is shown as text when it can be; if turning it into text throws too,
// "?" is shown instead, so the mismatch itself is still reported.
[[noreturn]] void Mismatch(const Detail::Cursor& c, const Detail::TableColumn& column, const _variant_t& value,
                           const char* reason) {
    std::string shown = "?";
    try {
        shown = Kavo::Convert::ToString(value).str();
    } catch (...) {
    }
    throw DatabaseException(CString(fmt::format("Data type mismatch: '{}' cannot be stored in the column '{}' of '{}' ({})",
                                                shown, column.name, c.table->name, reason)),
                            CString(c.sql), 0);
}

// A stored text that is not UTF-8 would make every reader of the row fail.
void CheckUtf8(const Detail::Cursor& c, const Detail::TableColumn& column, std::string_view text) {
    // Pure ASCII text is always valid UTF-8, so only text with other bytes is scanned.
    if (Detail::IsAscii(text)) [[likely]]
        return;
    const std::size_t bad = StringHelper::FindInvalidUtf8(text);
    if (bad == std::string_view::npos) return;
    // The message names the first invalid byte and its offset, so the caller can find it.
    throw DatabaseException(
        CString(fmt::format("The text for the column '{}' of '{}' is not valid UTF-8 (byte 0x{:02X} at offset {}); "
                            "it was not stored",
                            column.name, c.table->name, static_cast<unsigned>(static_cast<unsigned char>(text[bad])),
                            bad)),
        CString(c.sql), 0);
}

// The value as the column stores it: converted to the column's type, texts checked
// against the declared size.
_variant_t ForColumn(const Detail::Cursor& c, const Detail::TableColumn& column, _variant_t&& value) {
    // Empty and null become a database NULL whatever the column's kind, so no conversion or size
    // check applies to them.
    if (value.IsEmptyOrNull()) return _variant_t::Null();
    try {
        switch (column.kind) {
        case Detail::ColumnKind::Bool:
            return _variant_t(Kavo::Convert::ToBoolean(value));
        case Detail::ColumnKind::Date:
            // VT_DATE is kept as it is. Numbers are taken as OLE date serial numbers. Text is
            // parsed, and a null parsed date becomes NULL. Any other type is a mismatch.
            switch (value.GetType()) {
            case VT_DATE: return value;
            case VT_I4:
            case VT_I8:
            case VT_R8: return _variant_t::FromDate(Kavo::Convert::ToDouble(value));
            case VT_BSTR: {
                const COleDateTime date = Kavo::Convert::ToDateTime(value);
                if (date.IsNull()) return _variant_t::Null();
                if (!date.IsValid()) Mismatch(c, column, value, "not a date");
                return _variant_t::FromDate(date.GetOleDate());
            }
            // Mismatch never returns, so control cannot fall through into the Integer case.
            default: Mismatch(c, column, value, "not a date");
            }
        case Detail::ColumnKind::Integer: {
            const std::int64_t number = Kavo::Convert::ToInt64(value);
            // Values that fit in 32 bits become int; others stay 64-bit. For example, 3000000000
            // is stored as long long.
            if (number >= INT32_MIN && number <= INT32_MAX) return _variant_t(static_cast<int>(number));
            return _variant_t(static_cast<long long>(number));
        }
        case Detail::ColumnKind::Real:
            return _variant_t(Kavo::Convert::ToDouble(value));
        case Detail::ColumnKind::Text: {
            // Text that is already a BSTR is checked and moved without being copied; any other
            // value is converted to text first.
            const bool isText = value.GetType() == VT_BSTR;
            CString converted = isText ? CString() : Kavo::Convert::ToString(value);
            const CString& text = isText ? value.GetString() : converted;
            CheckUtf8(c, column, text.view());
            // A textSize of zero or less means no limit. Otherwise the limit is compared with
            // StringHelper::CountCharacters of the text, not with its byte length.
            if (column.textSize > 0) {
                const long length = StringHelper::CountCharacters(text.view());
                if (length > column.textSize)
                    throw DatabaseException(
                        CString(fmt::format("The text for the column '{}' of '{}' has {} characters; the column holds "
                                            "at most {}",
                                            column.name, c.table->name, length, column.textSize)),
                        CString(c.sql), 0);
            }
            if (isText) return std::move(value);
            return _variant_t(std::move(converted));
        }
        // Any keeps the value unchanged; only text is checked, for UTF-8.
        case Detail::ColumnKind::Any:
            if (value.GetType() == VT_BSTR) CheckUtf8(c, column, value.GetString().view());
            break;
        }
        return std::move(value);
    } catch (const DatabaseException&) {
        throw;
    } catch (const Kavo::Exception& e) {
        Mismatch(c, column, value, e.what());
    } catch (const _com_error& e) {
        Mismatch(c, column, value, e.what());
    }
}

} // namespace

namespace Detail {

// Here, beside GetValue, so that reading a field is one call into the library.
namespace {
[[gnu::always_inline]] inline _variant_t Read(sqlite3_stmt* stmt, int col, ColumnKind kind) {
    // For a Text column, a NULL has no text, so a null pointer from sqlite3_column_text tells NULL
    // without asking for the storage type.
    if (kind == ColumnKind::Text) {
        // Most columns are text: one call less, as a NULL value has no text.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        if (!data) return _variant_t::Null();
        return _variant_t(
            TextFromDatabase(stmt, col, std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)))));
    }
    // The other kinds look at the storage type first, because SQLite may hold any type in any
    // column.
    const int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_NULL) return _variant_t::Null();
    auto text = [&]() {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return TextFromDatabase(stmt, col,
                                std::string_view(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))));
    };
    auto integer = [](sqlite3_int64 value) {
        if (value >= INT32_MIN && value <= INT32_MAX) return _variant_t(static_cast<int>(value));
        return _variant_t(static_cast<long long>(value));
    };
    switch (kind) {
    case ColumnKind::Bool:
        // A stored number is true when it is non-zero. Stored text is returned as text, not
        // converted.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return _variant_t(sqlite3_column_double(stmt, col) != 0.0);
        return _variant_t(text());
    case ColumnKind::Date:
        // A stored number is read as an OLE date serial number; text is returned unchanged.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return _variant_t::FromDate(sqlite3_column_double(stmt, col));
        return _variant_t(text());
    case ColumnKind::Text:
        return _variant_t(text());
    case ColumnKind::Real:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return _variant_t(sqlite3_column_double(stmt, col));
        return _variant_t(text());
    // Integer and Any fall through to the storage type. Integers are narrowed to int when they
    // fit, as ForColumn does.
    case ColumnKind::Integer:
    case ColumnKind::Any:
        break;
    }
    switch (type) {
    case SQLITE_INTEGER: return integer(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return _variant_t(sqlite3_column_double(stmt, col));
    default: return _variant_t(text());
    }
}

} // namespace

// An out-of-line entry to the inlined reader, for code outside this file.
_variant_t ReadValue(sqlite3_stmt* stmt, int col, ColumnKind kind) { return Read(stmt, col, kind); }

} // namespace Detail

namespace {
// m_cursor points to the CursorHead base of a Cursor; the static_cast relies on that.
Detail::Cursor& CursorOf(Detail::CursorHead* count) { return static_cast<Detail::Cursor&>(*count); }
} // namespace

// The cursor's values in memory take precedence over the statement, which would not be positioned
// on that row.
_variant_t DataField::GetValue() const {
    const Detail::Cursor& c = CursorOf(m_cursor);
    c.CheckRow();
    if (c.inMemory) return c.MemoryValue(m_index);
    return Detail::Read(c.call.stmt, m_index, c.kinds[m_index]);
}

bool DataField::IsNull() const {
    const Detail::Cursor& c = CursorOf(m_cursor);
    c.CheckRow();
    if (c.inMemory) return c.MemoryValueIsNull(m_index);
    // Compares the storage type without converting the value.
    return sqlite3_column_type(c.call.stmt, m_index) == SQLITE_NULL;
}

_variant_t DataField::Null() { return _variant_t::Null(); }

CString DataField::GetName() const { return CString(CursorOf(m_cursor).shape->columns[static_cast<std::size_t>(m_index)].name); }

// For a record set opened for update, the size comes from its mapped table column. Otherwise it
// comes from the table the result column came from. A column with neither falls back to its result
// kind with no text size.
long DataField::GetDefinedSize() const {
    const Detail::Cursor& c = CursorOf(m_cursor);
    const Detail::ResultColumn& column = c.shape->columns[static_cast<std::size_t>(m_index)];
    if (c.IsUpdatable()) {
        const int tableColumn = c.tableColumnOf[static_cast<std::size_t>(m_index)];
        if (tableColumn >= 0) {
            const Detail::TableColumn& def = c.table->columns[static_cast<std::size_t>(tableColumn)];
            return Detail::DefinedSize(def.kind, def.textSize);
        }
    } else if (!column.table.empty()) {
        if (auto table = c.conn->FindTable(column.table)) {
            int tableColumn = table->Find(column.origin);
            // A server names the view a column comes through; the size is its table's.
            if (table->isView && tableColumn >= 0 &&
                static_cast<std::size_t>(tableColumn) < table->columnTables.size() &&
                !table->columnTables[static_cast<std::size_t>(tableColumn)].empty()) {
                const std::string origin = table->columns[static_cast<std::size_t>(tableColumn)].name;
                table = c.conn->FindTable(table->columnTables[static_cast<std::size_t>(tableColumn)]);
                tableColumn = table ? table->Find(origin) : -1;
            }
            if (tableColumn >= 0) {
                const Detail::TableColumn& def = table->columns[static_cast<std::size_t>(tableColumn)];
                return Detail::DefinedSize(def.kind, def.textSize);
            }
        }
    }
    return Detail::DefinedSize(column.kind, 0);
}

DataField& DataField::operator=(const _variant_t& value) { return Assign(_variant_t(value)); }

// The order matters: updatability, the row, and the writable column are checked, then the value is
// converted. A failed check or conversion throws before the buffered row is touched, so that row
// and its dirty flags stay unchanged.
DataField& DataField::Assign(_variant_t&& value) {
    Detail::Cursor& c = CursorOf(m_cursor);
    if (!c.IsUpdatable()) throw DatabaseException("The record set is read-only; open it for update to change values", CString(c.sql), 0);
    c.CheckRow();
    const int tableColumn = c.tableColumnOf[static_cast<std::size_t>(m_index)];
    if (tableColumn < 0)
        throw DatabaseException(CString(fmt::format("The column '{}' is calculated and cannot be written",
                                                    c.shape->columns[static_cast<std::size_t>(m_index)].name)),
                                CString(c.sql), 0);
    // Edits go into the buffered row for the current position; the dirty flag marks which columns
    // hold a new value.
    Detail::UpdateRow& row = c.rows[c.current];
    row.values[static_cast<std::size_t>(m_index)] =
        ForColumn(c, c.table->columns[static_cast<std::size_t>(tableColumn)], std::move(value));
    row.dirty[static_cast<std::size_t>(m_index)] = 1;
    return *this;
}

DataField& DataField::operator=(const CString& value) { return Assign(_variant_t(value)); }
// A null pointer is stored as empty text, not as NULL.
DataField& DataField::operator=(const char* value) { return Assign(_variant_t(value ? value : "")); }
DataField& DataField::operator=(long value) { return Assign(_variant_t(value)); }
DataField& DataField::operator=(int value) { return Assign(_variant_t(value)); }
DataField& DataField::operator=(long long value) { return Assign(_variant_t(value)); }
DataField& DataField::operator=(unsigned int value) { return Assign(_variant_t(value)); }
DataField& DataField::operator=(bool value) { return Assign(_variant_t(value)); }
DataField& DataField::operator=(double value) { return Assign(_variant_t(value)); }

// A null date is stored as NULL. An invalid one is refused here, before any conversion, with the
// result column's name.
DataField& DataField::operator=(const COleDateTime& value) {
    if (value.IsNull()) return Assign(_variant_t::Null());
    if (!value.IsValid()) {
        const Detail::Cursor& c = CursorOf(m_cursor);
        throw DatabaseException(CString(fmt::format("An invalid date cannot be stored in the column '{}'",
                                                     c.shape->columns[static_cast<std::size_t>(m_index)].name)),
                                CString(c.sql), 0);
    }
    return Assign(_variant_t::FromDate(value.GetOleDate()));
}

// Assigning a field to itself does nothing. Otherwise the other field's current value is read and
// assigned, so it passes the same checks as any other value.
DataField& DataField::operator=(const DataField& other) {
    if (this == &other) return *this;
    return Assign(other.GetValue());
}

} // namespace Kavo::Data
