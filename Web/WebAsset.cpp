/*
 * Maps one asset object to one row of the Asset table plus its backpack pairs, using WebEntityBase
 * for the row version and the "Settings" XML. Store() opens a write transaction, lets
 * OpenRowForUpdate find or create the row and check its version, then Store(row) fills the row,
 * reads the ID back and writes the backpack pairs. Load reverses this, reading the ID before the
 * pairs that are keyed by it. GetConnection and GetAssetManager throw when the project or its
 * asset manager is missing, while Load, Store(row) and Delete call GetWeb() directly. Static
 * helpers measure files on disk for the subclasses.
 */
#include "Web/WebAsset.h"

#include "Common/MessageRaising.h"
#include "Framework/FileStatus.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebAssetCategory.h"
#include "Web/WebAssetManager.h"
#include "Web/WebProject.h"

#include <string_view>

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;
using namespace KtCommonWebTemplate::Resources;

} // namespace

// m_type is set in the initializer before Reset, because Reset leaves it untouched; the qualified
// Reset call runs this class's version while the subclass is not yet built.
WebAsset::WebAsset(WebProject* const web, AssetTypeEnum type) : WebEntityBase(web), m_type(type) { WebAsset::Reset(); }
// A type-less asset; the asset manager returns one of these for rows it cannot place.
WebAsset::WebAsset(WebProject* const web) : WebAsset(web, AssetTypeNone) {}
WebAsset::WebAsset(const WebAsset& other) = default;
WebAsset& WebAsset::operator=(const WebAsset& other) = default;
WebAsset::~WebAsset() = default;

Kavo::Data::DataConnection& WebAsset::GetConnection() const {
    if (!GetWeb()) throw Kavo::ApplicationException("The asset belongs to no web project.");
    return GetWeb()->Settings.get_Connection();
}

WebAssetManager& WebAsset::GetAssetManager() const {
    // Both the project and its asset manager are checked, so a project without a manager fails
    // here and not on a null dereference.
    if (!GetWeb() || !GetWeb()->AssetManager) throw Kavo::ApplicationException("The web project has no asset manager.");
    return *GetWeb()->AssetManager;
}

WebDependencyManager* WebAsset::GetDependencyManager() const { return GetWeb() ? GetWeb()->DependencyManager : nullptr; }

void WebAsset::Reset() {
    m_id = 0;
    m_name.Empty();
    m_objectID.Empty();
    m_categoryID = 0;
    m_description.Empty();
    m_value.Empty();
    m_value2.Empty();
    m_backpackInfos.clear();
    // Only the fields listed here change; m_type and m_lastImportedFilepath keep their values.
    m_rowVersion = NoRowVersion;
}

void WebAsset::OpenRowForUpdate(DataRecordset& row) const {
    // An asset with m_id <= 0 has no row yet: the whole table is opened and a new row is appended,
    // with no version check.
    if (IsEmpty()) {
        row.OpenForUpdate(GetConnection(), "Asset");
        row.AddNew();
        return;
    }
    row.OpenForUpdate(GetConnection(), Sql::Format("SELECT * FROM Asset WHERE Asset.ID=%d", m_id));
    CheckRowVersion(row, "asset", Sql::Format("%d", m_id));
    if (row.Eof()) row.AddNew();
}

void WebAsset::Store() {
    // Store(row) overwrites m_id with the stored row's ID before Commit; the transaction is given
    // m_id's address along with the object.
    StoreTransaction transaction(*this, GetConnection(), &m_id);
    DataRecordset row;
    OpenRowForUpdate(row);
    Store(row);
    transaction.Commit();
}

void WebAsset::Store(DataRecordset& row) {
    // A missing object id is generated from the name. This asset's own id is excluded, so its own
    // row never counts as a clash; for a new asset the id is 0. For example, with the base taken
    // and base_01 free, base_01 is used.
    if (m_objectID.IsEmpty()) m_objectID = GetAssetManager().GenerateAssetObjectID(m_name, m_id);
    const long objectIDSize = row.GetFieldDefinedSize("ObjectID");
    // Characters are counted, not bytes; a defined size of 0 or less skips the check. An id that
    // is too long is replaced whole by a GUID.
    if (objectIDSize > 0 && StringHelper::CountCharacters(m_objectID.view()) > objectIDSize)
        m_objectID = Kavo::Security::Cryptography::Simple::GetGuidString();
    const long nameSize = row.GetFieldDefinedSize("Name");
    // The name is cut to the column's size in characters, without an error.
    if (nameSize > 0) m_name = StringHelper::LeftCharacters(m_name, nameSize);

    row["Type"] = static_cast<long>(m_type);
    row["Name"] = m_name;
    row["Description"] = m_description;
    row["ObjectID"] = m_objectID;
    row["CategoryID"] = m_categoryID;
    row["Value"] = m_value;
    row["Value2"] = m_value2;
    // The Settings XML comes from StoreValues; this class adds its "base" element through
    // OnStoreValues below.
    row["Settings"] = StoreValues();
    const long version = StampRowVersion(row);
    row.Update();
    // The ID is read after Update so that a new row's generated ID reaches m_id; the version is
    // adopted only once Update has succeeded.
    m_id = row.GetLong("ID");
    m_rowVersion = version;

    // The backpack pairs are written after the row because they are keyed by the ID just read; a
    // failure here throws out of Store() before Commit.
    GetWeb()->StoreBackpackInfos(m_id, WebProject::BackpackInfoTypeAsset, m_backpackInfos);
    MarkWebAsModified();
}

void WebAsset::Load(DataRecordset& row) {
    // Rows of AssetFormView name the asset's id "Asset.ID" unless the query renamed it.
    m_id = row.HasField("ID") ? row.GetLong("ID") : row.GetLong("Asset.ID");
    m_name = row.GetText("Name");
    m_description = row.GetText("Description");
    m_objectID = row.GetText("ObjectID");
    m_categoryID = row.GetLong("CategoryID");
    m_value = row.GetText("Value");
    m_value2 = row.GetText("Value2");
    m_type = static_cast<AssetTypeEnum>(row.GetLong("Type"));
    // The pairs are read by m_id, so m_id must be set first, as it is at the top of Load.
    m_backpackInfos = GetWeb()->ReadBackpackInfos(m_id, WebProject::BackpackInfoTypeAsset);
    LoadValues(row.GetText("Settings"));
    LoadRowVersion(row);
}

void WebAsset::Delete() {
    // An empty asset has no row to delete, so no transaction is opened.
    if (IsEmpty()) return;
    auto& connection = GetConnection();
    // All three or none: a form row or pairs left behind would attach to no asset.
    auto transaction = connection.BeginTransaction();
    connection.Execute(Sql::Format("DELETE FROM Asset WHERE ID=%d", m_id));
    connection.Execute(Sql::Format("DELETE FROM Form WHERE ID=%d", m_id));
    GetWeb()->DeleteBackpackInfos(m_id, WebProject::BackpackInfoTypeAsset);
    transaction.Commit();
    m_rowVersion = NoRowVersion; // a later store makes a new row
}

void WebAsset::Validate() {
    // m_id keeps the asset's own row out of the count; for a new asset (id 0) every row with this
    // object id counts.
    if (GetAssetManager().IsAssetObjectIDInUse(m_objectID, m_id))
        RaiseMessage<ValidationException>(IDS_ASSET_OBJECTID_IN_USE);
}

long WebAsset::MeasureFileSize(const Kavo::IO::Filename& file) {
    CFileStatus status;
    // Returns 0 both for a missing file and for one whose status cannot be read.
    if (!file.FileExists() || !CFile::GetStatus(file.GetString(), status)) return 0;
    return static_cast<long>(status.m_size);
}

CString WebAsset::FormatPrintableFileSize(long bytes) {
    // 0.0009765625 is 1/1024, so 2048 bytes gives 2.0, which FormatFileSize turns into text for
    // the message.
    return Kavo::Exception::Format(IDS_FILESIZE_KB, StringHelper::FormatFileSize(static_cast<double>(bytes) * 0.0009765625));
}

COleDateTime WebAsset::GetFileModificationDate(const Kavo::IO::Filename& file) {
    CFileStatus status;
    // A file that is missing or cannot be read gives the default date, the same fallback that
    // MeasureFileSize uses.
    if (!file.FileExists() || !CFile::GetStatus(file.GetString(), status)) return COleDateTime();
    return COleDateTime(status.m_mtime);
}

boost::shared_ptr<WebAssetCategory> WebAsset::GetAssetCategory() const {
    // A new category object is built and queried on every call; nothing is cached. const_cast is
    // needed because the category constructor takes a non-const WebAsset*, which it only keeps.
    boost::shared_ptr<WebAssetCategory> category(new WebAssetCategory(const_cast<WebAsset*>(this)));
    DataRecordset row = GetConnection().Execute(Sql::Format("SELECT * FROM AssetCategory WHERE ID=%d", m_categoryID));
    // CategoryID 0, or a category that no longer exists, finds no row and leaves the category
    // empty.
    if (!row.Eof()) category->Load(row);
    return category;
}

void WebAsset::OnLoadValues(IXMLDOMNodePtr& node) {
    const IXMLDOMElementPtr base = node.SelectSingleNode("base");
    // A missing element or attribute leaves m_lastImportedFilepath as it was, since Reset does not
    // clear it either.
    if (base && base.HasAttribute("lastImportedFilepath"))
        m_lastImportedFilepath = base.GetAttributeText("lastImportedFilepath");
}

void WebAsset::OnStoreValues(IXMLDOMElementPtr& element) const {
    // The element is always written, even when the path is empty.
    IXMLDOMElementPtr base = element.GetOwnerDocument().CreateElement("base");
    base.SetAttribute("lastImportedFilepath", m_lastImportedFilepath.GetPath());
    element.AppendChild(base);
}

CString WebAsset::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    // The backpack pairs and the row version are not dumped.
    text << "ID = " << m_id << "\n";
    text << "Type = " << static_cast<long>(m_type) << "\n";
    text << "Name = " << m_name << "\n";
    text << "ObjectID = " << m_objectID << "\n";
    text << "CategoryID = " << m_categoryID << "\n";
    text << "Description = " << m_description << "\n";
    text << "Value = " << m_value << "\n";
    text << "Value2 = " << m_value2 << "\n";
    text << "LastImportedFilepath = " << m_lastImportedFilepath.GetPath() << "\n";
    return text.ToString();
}

} // namespace Common::Webbing
