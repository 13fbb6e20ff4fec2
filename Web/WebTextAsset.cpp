/*
 * Stores and deletes text assets, running a dependency check first, and shows them in lists by
 * name and text. Store writes the asset's row inside one StoreTransaction. Delete hands the
 * removal to WebAsset after the check.
 */
#include "Web/WebTextAsset.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Resources/ResourceIds.h"
#include "Web/WebDependencyManager.h"

namespace Common::Webbing {

WebTextAsset::WebTextAsset(WebProject* const web) : WebAsset(web, AssetTypeText) { WebTextAsset::Reset(); }
WebTextAsset::WebTextAsset(const WebTextAsset& other) = default;
WebTextAsset& WebTextAsset::operator=(const WebTextAsset& other) = default;
WebTextAsset::~WebTextAsset() = default;

// There are no fields of its own to reset, so a fresh text asset gets WebAsset's defaults.
void WebTextAsset::Reset() { WebAsset::Reset(); }

void WebTextAsset::Store() {
    // The dependency check runs before the transaction opens, and is skipped when there is no
    // dependency manager.
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, false);
    // The transaction is given the address of m_id; it is committed only after WebAsset::Store has
    // filled the row opened for update.
    StoreTransaction transaction(*this, GetConnection(), &m_id);
    Kavo::Data::DataRecordset row;
    OpenRowForUpdate(row);
    WebAsset::Store(row);
    transaction.Commit();
}

void WebTextAsset::Delete() {
    // An empty asset is left alone: no dependency check and no delete.
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    WebAsset::Delete();
}

CString WebTextAsset::Dump(unsigned int indentLevel) const { return WebAsset::Dump(indentLevel); }

unsigned int WebTextAsset::GetDisplayIcon() const { return KtCommonWebTemplate::Resources::IDI_TEXT_ASSET; }

_variant_t WebTextAsset::GetColumnDisplayText(int column) const {
    if (column == 0) return _variant_t(m_name);
    if (column == 1) return _variant_t(m_value);
    return WebAsset::GetColumnDisplayText(column);
}

int WebTextAsset::CompareColumn(EntityDisplayBase* const other, int column) const {
    // Name and text compare ignoring case only against another text asset; other entities, and
    // other columns, go to WebAsset.
    if (const auto* text = dynamic_cast<const WebTextAsset*>(other)) {
        if (column == 0) return m_name.CompareNoCase(text->m_name);
        if (column == 1) return m_value.CompareNoCase(text->m_value);
    }
    return WebAsset::CompareColumn(other, column);
}

} // namespace Common::Webbing
