#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

namespace Common::Webbing {

class WebProject;
class WebPublishStoreManagerBase;

// One row of the "Publishing" table: an output file the host generated, with the
// template and object that produced it, its kind, when it was written, and whether it
// belongs to local publishing or must be deleted on the server. The host derives its
// own store item; load, store and delete stay protected for it and for the store
// manager. Empty texts are stored as NULL. Single-threaded.
class KTWEB_API WebPublishStoreItemBase : public WebEntityBase {
public:
    explicit WebPublishStoreItemBase(WebProject* const web);
    WebPublishStoreItemBase(const WebPublishStoreItemBase& other);
    WebPublishStoreItemBase& operator=(const WebPublishStoreItemBase& other);
    ~WebPublishStoreItemBase() override;

    // ID 0, empty texts, Type -1, Date the current local time, both flags false.
    void Reset() override;
    CString Dump(unsigned int indentLevel) const override;
    // True until the item was stored or loaded (ID 0 or negative).
    bool IsEmpty() const override { return ID <= 0; }

    long ID = 0;
    CString TemplateName;
    long Type = -1;
    COleDateTime Date;
    bool NeedDelete = false;
    bool IsLocal = false;
    CString ObjectName;
    CString PathName;

protected:
    friend class WebPublishStoreManagerBase;

    // Adds the row when the item is new or its row is gone, else rewrites it; reads the
    // ID back. No transaction of its own.
    void Store() override;
    // Deletes the row (nothing for a new item); the fields stay.
    void Delete() override;
    // Reads the current row; NULL flags read as false, NULL texts as empty.
    void Load(Kavo::Data::DataRecordset& row) override;
};

} // namespace Common::Webbing
