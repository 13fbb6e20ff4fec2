/*
 * Reads, writes and deletes rows of AssetCategory by ID, and shows a category as a list entry with
 * its name in column 0 and a fixed icon. Store inserts when the ID is 0 or less, or when the row
 * with that ID has gone, and reads the new ID back. It uses no transaction and no row-version
 * check. Delete removes only the category's row and leaves the object's values as they were.
 */
#include "Web/WebAssetCategory.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

// Throws ApplicationException rather than dereferencing a null project; each database method here
// reaches the connection through it.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The asset category belongs to no web project.");
    return web->Settings.get_Connection();
}

} // namespace

WebAssetCategory::WebAssetCategory(WebProject* const web) : WebEntityBase(web) {}
WebAssetCategory::WebAssetCategory(WebAsset* const asset)
    : WebEntityBase(asset ? asset->GetWeb() : nullptr), m_ownerAsset(asset) {}
WebAssetCategory::WebAssetCategory(const WebAssetCategory& other) = default;
WebAssetCategory& WebAssetCategory::operator=(const WebAssetCategory& other) = default;
WebAssetCategory::~WebAssetCategory() = default;

void WebAssetCategory::Reset() {
    m_id = 0;
    m_name.Empty();
}

void WebAssetCategory::Load(DataRecordset& row) {
    m_id = row.GetLong("ID");
    m_name = row.GetText("Name");
    // Type is read here even though Reset leaves it alone.
    m_type = static_cast<WebAsset::AssetTypeEnum>(row.GetLong("Type"));
}

void WebAssetCategory::Store() {
    DataRecordset row;
    if (IsEmpty()) {
        row.OpenForUpdate(Connection(GetWeb()), "AssetCategory");
        row.AddNew();
    } else {
        row.OpenForUpdate(Connection(GetWeb()), Sql::Format("SELECT * FROM AssetCategory WHERE ID=%d", m_id));
        // A row deleted by another writer since it was read is stored again as a new row with a
        // new ID.
        if (row.Eof()) row.AddNew();
    }
    row["Name"] = m_name;
    row["Type"] = static_cast<long>(m_type);
    row.Update();
    // The ID is read back after Update, so an inserted row's generated ID replaces m_id.
    m_id = row.GetLong("ID");
}

void WebAssetCategory::Delete() {
    if (IsEmpty()) return;
    // The object keeps its ID and name after the delete, so a later Store inserts the row again.
    Connection(GetWeb()).Execute(Sql::Format("DELETE FROM AssetCategory WHERE ID=%d", m_id));
}

_variant_t WebAssetCategory::GetColumnDisplayText(int column) const {
    if (column == 0) return _variant_t(m_name);
    return WebEntityBase::GetColumnDisplayText(column);
}

unsigned int WebAssetCategory::GetDisplayIcon() const { return KtCommonWebTemplate::Resources::IDI_ASSET_CATEGORY; }

int WebAssetCategory::CompareColumn(EntityDisplayBase* const other, int column) const {
    const auto* category = dynamic_cast<const WebAssetCategory*>(other);
    // Only when other is also a category; other entities and other columns go to the base
    // comparison. CompareNoCase orders "apple" before "Banana".
    if (column == 0 && category) return m_name.CompareNoCase(category->m_name);
    return WebEntityBase::CompareColumn(other, column);
}

CString WebAssetCategory::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "ID = " << m_id << "\n";
    text << "Name = " << m_name << "\n";
    text << "Type = " << static_cast<long>(m_type) << "\n";
    return text.ToString();
}

} // namespace Common::Webbing
