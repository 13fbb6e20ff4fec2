// The PostgreSQL client library is opened on first use instead of being linked: it
// brings Kerberos, LDAP and TLS libraries whose loading would slow every start of a
// program that works on project files only. The functions below stand in for the ones
// the data layer calls; they are hidden, so a program that links the client library
// itself keeps its own, and both reach the same loaded library (one per process).

#include "Kavo/Data/ClientLibrary.h"

#include "Kavo/Data/DatabaseException.h"

#include <postgresql/libpq-fe.h>

#include <dlfcn.h>

#include <string>

namespace Kavo::Data::Detail {
namespace {

// The client library's interface version has stayed 5 since 2005.
constexpr const char* ClientLibraryFile = "libpq.so.5";

// Each name listed here becomes a pointer member of Functions and a dlsym lookup in Load, and
// needs a forwarding definition below with the signature libpq-fe.h declares. A name added here
// without a definition is looked up but never called. A definition without an entry here does not
// compile, because it refers to a member of Functions that does not exist.
#define KTWEB_PQ_FUNCTIONS(X)                                                                                          \
    X(PQclear)                                                                                                         \
    X(PQcmdTuples)                                                                                                     \
    X(PQconnectdbParams)                                                                                               \
    X(PQconnectionNeedsPassword)                                                                                       \
    X(PQerrorMessage)                                                                                                  \
    X(PQexec)                                                                                                          \
    X(PQexecParams)                                                                                                    \
    X(PQexecPrepared)                                                                                                  \
    X(PQfinish)                                                                                                        \
    X(PQfname)                                                                                                         \
    X(PQftable)                                                                                                        \
    X(PQftablecol)                                                                                                     \
    X(PQftype)                                                                                                         \
    X(PQgetResult)                                                                                                     \
    X(PQgetisnull)                                                                                                     \
    X(PQgetlength)                                                                                                     \
    X(PQgetvalue)                                                                                                      \
    X(PQnfields)                                                                                                       \
    X(PQntuples)                                                                                                       \
    X(PQprepare)                                                                                                       \
    X(PQputCopyData)                                                                                                   \
    X(PQputCopyEnd)                                                                                                    \
    X(PQreset)                                                                                                         \
    X(PQresultErrorField)                                                                                              \
    X(PQresultErrorMessage)                                                                                            \
    X(PQresultStatus)                                                                                                  \
    X(PQsendQuery)                                                                                                     \
    X(PQserverVersion)                                                                                                 \
    X(PQsetNoticeProcessor)                                                                                            \
    X(PQsetSingleRowMode)                                                                                              \
    X(PQstatus)                                                                                                        \
    X(PQtransactionStatus)

// Holds one entry per listed name, each typed from the libpq declaration through decltype, so a
// forwarding call passes its arguments with exactly the types the library expects. All entries
// stay null when the library could not be opened.
struct Functions {
#define KTWEB_PQ_MEMBER(name) decltype(&::name) name = nullptr;
    KTWEB_PQ_FUNCTIONS(KTWEB_PQ_MEMBER)
#undef KTWEB_PQ_MEMBER
    std::string failure; // empty once every function is found
};

// Opens the library and looks up every listed name. When dlopen fails, nothing is looked up and
// failure holds the loader's reason. When names are missing, the lookups still run to the end, but
// failure names only the first one in list order: a library lacking both PQserverVersion and
// PQsetSingleRowMode is reported as "PQserverVersion is missing".
Functions Load() {
    Functions functions;
    // Kept open for the process: results and connections may outlive any one user.
    void* library = dlopen(ClientLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can return null, and the file name then stands as the whole reason.
        const char* reason = dlerror();
        functions.failure = reason ? reason : ClientLibraryFile;
        return functions;
    }
// The check on failure.empty() keeps the first missing name, so later missing ones do not
// overwrite it.
#define KTWEB_PQ_FIND(name)                                                                                            \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                       \
    if (!functions.name && functions.failure.empty()) functions.failure = std::string(#name) + " is missing";
    KTWEB_PQ_FUNCTIONS(KTWEB_PQ_FIND)
#undef KTWEB_PQ_FIND
    return functions;
}

// The function-local static runs Load once per process, and C++ makes that first initialization
// thread-safe when several threads connect at the same moment. The outcome is kept: after a failed
// load every call throws the same DatabaseException again and the library is not tried a second
// time, so a library installed later is only found after the program restarts.
const Functions& Library() {
    static const Functions functions = Load();
    if (!functions.failure.empty())
        throw DatabaseException(CString(std::string("Cannot load the PostgreSQL client library ") + ClientLibraryFile +
                                        ": " + functions.failure));
    return functions;
}

} // namespace

// Makes a missing or incomplete library show as a DatabaseException at a point the caller chooses;
// the function table itself is discarded.
void LoadClientLibrary() { (void)Library(); }

} // namespace Kavo::Data::Detail

using Kavo::Data::Detail::Library;

extern "C" {

// A result handed out by these functions means the load succeeded, and since that outcome is kept,
// Library() then returns without throwing.
void PQclear(PGresult* res) {
    // Freeing nothing needs no library (and must not throw from a destructor).
    if (res) Library().PQclear(res);
}
// Every forwarder calls Library() on each call, which costs a check of the kept failure text once
// the library is loaded. Whichever forwarder runs first loads the library. If loading failed, the
// caller gets a DatabaseException from the call instead of a libpq return value such as a null
// pointer.
char* PQcmdTuples(PGresult* res) { return Library().PQcmdTuples(res); }
// keywords and values are parallel arrays ending at a null keyword, and a non-zero expand_dbname
// lets the dbname value hold a whole connection string; all pass to libpq unchanged.
PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expand_dbname) {
    return Library().PQconnectdbParams(keywords, values, expand_dbname);
}
int PQconnectionNeedsPassword(const PGconn* conn) { return Library().PQconnectionNeedsPassword(conn); }
char* PQerrorMessage(const PGconn* conn) { return Library().PQerrorMessage(conn); }
PGresult* PQexec(PGconn* conn, const char* query) { return Library().PQexec(conn, query); }
PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat) {
    return Library().PQexecParams(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                                  resultFormat);
}
PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                         const int* paramLengths, const int* paramFormats, int resultFormat) {
    return Library().PQexecPrepared(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
// Like PQclear: closing a null connection neither loads the library nor throws, so cleanup after a
// failed load stays quiet.
void PQfinish(PGconn* conn) {
    if (conn) Library().PQfinish(conn);
}
char* PQfname(const PGresult* res, int field_num) { return Library().PQfname(res, field_num); }
Oid PQftable(const PGresult* res, int field_num) { return Library().PQftable(res, field_num); }
int PQftablecol(const PGresult* res, int field_num) { return Library().PQftablecol(res, field_num); }
Oid PQftype(const PGresult* res, int field_num) { return Library().PQftype(res, field_num); }
PGresult* PQgetResult(PGconn* conn) { return Library().PQgetResult(conn); }
int PQgetisnull(const PGresult* res, int tup_num, int field_num) {
    return Library().PQgetisnull(res, tup_num, field_num);
}
int PQgetlength(const PGresult* res, int tup_num, int field_num) {
    return Library().PQgetlength(res, tup_num, field_num);
}
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
    return Library().PQgetvalue(res, tup_num, field_num);
}
int PQnfields(const PGresult* res) { return Library().PQnfields(res); }
int PQntuples(const PGresult* res) { return Library().PQntuples(res); }
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes) {
    return Library().PQprepare(conn, stmtName, query, nParams, paramTypes);
}
int PQputCopyData(PGconn* conn, const char* buffer, int nbytes) {
    return Library().PQputCopyData(conn, buffer, nbytes);
}
int PQputCopyEnd(PGconn* conn, const char* errormsg) { return Library().PQputCopyEnd(conn, errormsg); }
// PQreset reconnects the same connection object with the parameters it was made with.
void PQreset(PGconn* conn) { Library().PQreset(conn); }
char* PQresultErrorField(const PGresult* res, int fieldcode) { return Library().PQresultErrorField(res, fieldcode); }
char* PQresultErrorMessage(const PGresult* res) { return Library().PQresultErrorMessage(res); }
ExecStatusType PQresultStatus(const PGresult* res) { return Library().PQresultStatus(res); }
// PQsendQuery only sends; the results come from repeated PQgetResult calls until one returns null.
int PQsendQuery(PGconn* conn, const char* query) { return Library().PQsendQuery(conn, query); }
int PQserverVersion(const PGconn* conn) { return Library().PQserverVersion(conn); }
// Returns the processor set before, so a caller can restore it; arg is handed back to proc with
// each notice.
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
    return Library().PQsetNoticeProcessor(conn, proc, arg);
}
// PQsetSingleRowMode must come right after PQsendQuery, before the first PQgetResult, or it
// returns 0.
int PQsetSingleRowMode(PGconn* conn) { return Library().PQsetSingleRowMode(conn); }
ConnStatusType PQstatus(const PGconn* conn) { return Library().PQstatus(conn); }
PGTransactionStatusType PQtransactionStatus(const PGconn* conn) { return Library().PQtransactionStatus(conn); }

} // extern "C"
