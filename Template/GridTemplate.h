#pragma once

#include "Common/IGenericCache.h"
#include "Common/TemplateEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <vector>

namespace Common::Template {

class TemplateProject;

// A named frame of markup that arranges a sequence of items into rows and cells: codes
// around the whole grid, around rows of two kinds and around cells, separators between
// rows and between cells, and a code shown instead of a grid without items. One row of
// the table "GridTemplate" of the template database, identified by name and type. The
// codes are stored and returned only; laying items out is the renderer's business.
// Single-threaded; must not outlive its template project.
class KTWEB_API GridTemplate : public TemplateEntityBase {
public:
    // Stored as text through TemplateProjectHelper.
    enum TypeEnum {
        TypeNone = 0,
        TypeArea = 1,
        TypeNavigation = 2,
        TypeOverview = 3,
        TypeToc = 4,
        TypeDatabase = 5,
        TypeFormular = 6,
    };

    explicit GridTemplate(TemplateProject* const project);
    GridTemplate(const GridTemplate& other);
    GridTemplate& operator=(const GridTemplate& other);
    ~GridTemplate() override;

    // Not stored while it has no name.
    bool IsEmpty() const override { return Name.IsEmpty(); }
    void Validate() override {}
    // Empties the name and the codes and sets no type; Description stays.
    void Reset() override;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    using TemplateEntityBase::Store;
    // Writes the row of (Name, Type), adding it when there is none. A changed type
    // therefore writes a new row; a new name goes through Rename.
    void Store() override;
    // Deletes the row of (Name, Type); the object keeps its fields.
    void Delete() override;
    // Renames the stored row (no uniqueness check), or stores a template never stored.
    void Rename(const CString& newName);
    CString Dump(unsigned int indentLevel) const override;

    TypeEnum Type = TypeNone;
    CString Name;
    CString Description;
    CString StartCode;           // column "Start"
    CString EndCode;             // column "End"
    CString Row1StartCode;       // column "Row1Start"
    CString Row1EndCode;         // column "Row1End"
    CString RowSeparatorCode;    // column "RowSeparator"
    CString Row2StartCode;       // column "Row2Start"
    CString Row2EndCode;         // column "Row2End"
    CString ColumnStartCode;     // column "ColumnStart"
    CString ColumnEndCode;       // column "ColumnEnd"
    CString ColumnSeparatorCode; // column "ColumnSeparator"
    CString EmptyGridCode;       // column "Empty"
};

// The grid templates of one template project: lookups by key, type and name, and a cache
// of single lookups keyed by name and type. The cache is used only while switched on and
// allowed by "disableInternalCaching"; stores, renames and deletes do not update it
// (ClearCache does). Owned by its template project. Single-threaded.
class KTWEB_API GridTemplateManager : public TemplateManagerBase, public GenericCacheBase {
public:
    using GridTemplatePtr = boost::shared_ptr<GridTemplate>;
    using GridTemplateList = std::list<GridTemplatePtr>;

    explicit GridTemplateManager(TemplateProject* const project);
    ~GridTemplateManager() override;
    GridTemplateManager(const GridTemplateManager&) = delete;
    GridTemplateManager& operator=(const GridTemplateManager&) = delete;

    // Never null: a template that does not exist comes back empty (IsEmpty()) and is not
    // cached, so the next call asks the database again.
    GridTemplatePtr GetGridTemplate(const CString& name, GridTemplate::TypeEnum type);
    void GetGridTemplatesByType(GridTemplateList& out, GridTemplate::TypeEnum type) const;
    void GetDistinctTypes(std::vector<CString>& out) const;
    void GetGridTemplateNamesByType(std::vector<CString>& out, GridTemplate::TypeEnum type) const;

    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

    // The cache key: the name's length, the name and the decimal type, so that no two
    // different templates share a key ("a1", 1 and "a", 11).
    static CString MakeCacheKey(const CString& name, GridTemplate::TypeEnum type);

private:
    bool m_cacheActive = false;
    bool m_cachingAllowed;
    std::map<CString, GridTemplatePtr> m_cache;
};

} // namespace Common::Template
