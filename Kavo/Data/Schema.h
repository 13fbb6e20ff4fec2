#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstdint>
#include <vector>

namespace Kavo::Data {

// The schema of the two project databases, web.mdb and Template.mdb, declared once in
// Schema.cpp: every table with its columns (type, declared text size, null-ability and
// letter-case rule), the lookup indexes and the views PageItemView and AssetFormView.
// Text that compares without letter case declares our collation, NoCaseCollation: a
// program without it fails on our indexes instead of damaging them.
// A database records its kind in PRAGMA application_id and its schema version in
// PRAGMA user_version; DataConnection::Open brings older files up to CurrentVersion
// (see UpgradeSteps) and refuses files of a newer version. Stateless.
class KTWEB_API Schema {
public:
    enum class DatabaseKind { Web, Template };

    static constexpr int CurrentVersion = 6;
    // The collation of text compared without letter case (Latin letters folded too),
    // registered by every DataConnection.
    static constexpr const char* NoCaseCollation = "KTWEB_NOCASE";
    static constexpr std::int32_t WebApplicationId = 0x4B745762;      // "KtWb"
    static constexpr std::int32_t TemplateApplicationId = 0x4B745470; // "KtTp"

    // Creates an empty project database file of that kind, at the current version.
    // Raises DatabaseException when the file exists already or cannot be written.
    static void CreateDatabase(const CString& file, DatabaseKind kind);
    static void CreateWebDatabase(const CString& file) { CreateDatabase(file, DatabaseKind::Web); }
    static void CreateTemplateDatabase(const CString& file) { CreateDatabase(file, DatabaseKind::Template); }

    // The statements that create an empty database of that kind (tables, indexes,
    // views), in order; for documentation and checks.
    static std::vector<CString> GetCreateStatements(DatabaseKind kind);
    // The table names of that kind of database, in declaration order.
    static std::vector<CString> GetTableNames(DatabaseKind kind);
    // One line per upgrade step: "<version>: <what it does>".
    static std::vector<CString> UpgradeSteps();
};

} // namespace Kavo::Data
