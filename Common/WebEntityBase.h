#pragma once

#include "Common/EntityBase.h"
#include "Common/ManagerBase.h"
#include "Kavo/Data/DataTransactionGuard.h"

#include <vector>

namespace Kavo::Data {
class DataConnection;
}

namespace Common::Webbing {

class WebProject;

// An entity of a web project; keeps a plain pointer to the project that made it and
// must not outlive it.
//
// Row versions: entities whose table has the column "RowVersion" (pages, page items,
// assets, article and database styles) remember the version of the row they read, and
// every store adds one to it. A store of an object whose row another writer stored or
// deleted since the object read it raises Kavo::Data::ConcurrencyException and leaves
// the row alone. An object that never read its row (version unknown) is stored without
// this check.
class KTWEB_API WebEntityBase : public EntityBase {
public:
    static constexpr long NoRowVersion = -1;

    WebProject* GetWeb() const { return m_web; }
    // The version of the row as this object last read or stored it; NoRowVersion when unknown.
    long GetRowVersion() const { return m_rowVersion; }

protected:
    explicit WebEntityBase(WebProject* const web) : m_web(web) {}

    // Sets the project's modification date to now (nothing without a project).
    virtual void MarkWebAsModified();

    // One write transaction around a store (a savepoint inside an open one). Unless it is
    // committed, the object's row version, and the id given, go back to what they were:
    // after a failed store the object still matches its row, and keeps no id of a
    // rolled-back insert (the database hands that number out again).
    class KTWEB_API StoreTransaction {
    public:
        StoreTransaction(WebEntityBase& entity, Kavo::Data::DataConnection& connection, long* id = nullptr);
        ~StoreTransaction();
        StoreTransaction(const StoreTransaction&) = delete;
        StoreTransaction& operator=(const StoreTransaction&) = delete;
        void Commit();

    private:
        WebEntityBase& m_entity;
        long m_savedVersion;
        long* m_id;
        long m_savedID;
        Kavo::Data::DataTransactionGuard m_transaction;
        bool m_committed = false;
    };

    // Remembers the version of a loaded row (unknown when the result lacks the column).
    void LoadRowVersion(const Kavo::Data::DataRecordset& row);
    // For a stored object, with its row opened for update inside the store's transaction
    // (Eof when the row is gone): raises Kavo::Data::ConcurrencyException naming kind and key
    // when the row is gone or holds another version than the one this object read.
    void CheckRowVersion(const Kavo::Data::DataRecordset& row, const char* kind, const CString& key) const;
    // Writes the next version into the row about to be updated and returns it; the caller
    // keeps it in m_rowVersion once the row is written.
    static long StampRowVersion(Kavo::Data::DataRecordset& row);

    WebProject* m_web;
    long m_rowVersion = NoRowVersion;
};

// Base of the web project's managers, and home of the checks that find web projects
// on disk.
class KTWEB_API WebManagerBase : public ManagerBase {
public:
    explicit WebManagerBase(WebProject* const web) : m_web(web) {}
    WebProject* GetWeb() const { return m_web; }

    // Sets the project's modification date to now (nothing without a project).
    virtual void MarkWebAsModified();

    // True when path is a folder holding "web.mdb" or the connection file "web.server"
    // (a database on a server), or whose subfolder "Web" holds one (the folder itself
    // wins, and a connection file wins over "web.mdb" beside it, which opening then
    // refuses); the file goes to databasePath.
    // Fixed names are found whatever their letter case. Never throws.
    static bool IsValidWebPath(const CString& path, CString* const databasePath);
    // The database file of the project at path (a file path stands for its folder);
    // empty when there is no project there. Never throws.
    static CString MakeValidWebDatabasePath(const CString& path);
    // Appends the web project folders found in folder and its direct subfolders, each
    // once. Symbolic links to folders (and ".lnk" link files) are followed one level,
    // like subfolders, but are never listed themselves.
    static void GetOpenableWebsPathList(std::vector<CString>& list, const CString& folder);

protected:
    WebProject* m_web;
};

} // namespace Common::Webbing
