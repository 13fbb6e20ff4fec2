#include "Kavo/Data/ServerConnection.h"

#include "Kavo/Data/ClientLibrary.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerEngine.h"

#include <fmt/format.h>
// Through its folder, so that no other source gets the server's include path.
#include <postgresql/libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace Kavo::Data {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

std::size_t FindNoCase(const std::string& text, std::string_view part, std::size_t from) {
    for (std::size_t i = from; i + part.size() <= text.size(); ++i)
        if (EqualNoCase(std::string_view(text).substr(i, part.size()), part)) return i;
    return std::string::npos;
}

bool IsUri(std::string_view text) {
    const std::string trimmed = Trim(text);
    return StartsWithNoCase(trimmed, "postgresql://") || StartsWithNoCase(trimmed, "postgres://");
}

bool IsPasswordKey(std::string_view key) { return EqualNoCase(key, "Password") || EqualNoCase(key, "Pwd"); }

[[noreturn]] void Malformed(const std::string& why) {
    throw DatabaseException(CString("Malformed server connection text: " + why));
}

// "Key=Value;" pairs, values optionally in double quotes ("" for a quote inside).
std::vector<std::pair<std::string, std::string>> KeyValues(std::string_view s) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t eq = s.find('=', i);
        if (eq == std::string_view::npos) {
            if (!Trim(s.substr(i)).empty()) Malformed("a part without '=' at the end");
            break;
        }
        std::string key = Trim(s.substr(i, eq - i));
        std::size_t j = eq + 1;
        while (j < s.size() && s[j] == ' ') ++j;
        std::string value;
        if (j < s.size() && s[j] == '"') {
            for (++j;; ++j) {
                if (j >= s.size()) Malformed(fmt::format("the value of '{}' lacks its closing quote", key));
                if (s[j] == '"') {
                    if (j + 1 < s.size() && s[j + 1] == '"') {
                        value += '"';
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s[j];
            }
        } else {
            const std::size_t semi = s.find(';', j);
            value = Trim(s.substr(j, (semi == std::string_view::npos ? s.size() : semi) - j));
        }
        const std::size_t semi = s.find(';', j);
        i = semi == std::string_view::npos ? s.size() : semi + 1;
        if (key.find(';') != std::string::npos) Malformed(fmt::format("a part without '=' before '{}'", key));
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

int ParseNumber(const std::string& value, const char* what, int low, int high) {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < low || n > high)
        Malformed(fmt::format("{} '{}' is not a number from {} to {}", what, value, low, high));
    return n;
}

std::optional<Schema::DatabaseKind> ParseKind(const std::string& value) {
    if (EqualNoCase(value, "Web")) return Schema::DatabaseKind::Web;
    if (EqualNoCase(value, "Template")) return Schema::DatabaseKind::Template;
    if (value.empty()) return std::nullopt;
    Malformed(fmt::format("Project Kind '{}' is neither 'Web' nor 'Template'", value));
}

std::string PercentDecode(std::string_view text, const char* what) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int byte = 0;
        if (i + 2 >= text.size()) Malformed(fmt::format("a bad %-escape in the {}", what));
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16);
        if (ec != std::errc() || end != text.data() + i + 3) Malformed(fmt::format("a bad %-escape in the {}", what));
        out += static_cast<char>(byte);
        i += 2;
    }
    return out;
}

ServerAddress ParseUri(std::string_view uri) {
    ServerAddress address;
    uri.remove_prefix(uri.find("://") + 3);
    const std::size_t queryAt = uri.find('?');
    std::string_view query = queryAt == std::string_view::npos ? std::string_view() : uri.substr(queryAt + 1);
    std::string_view rest = uri.substr(0, queryAt);
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) address.database = PercentDecode(rest.substr(slash + 1), "database name");
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        address.user = PercentDecode(userInfo.substr(0, colon), "user name");
        if (colon != std::string_view::npos) address.password = PercentDecode(userInfo.substr(colon + 1), "password");
        authority.remove_prefix(at + 1);
    }
    std::string_view hostPart = authority, portPart;
    if (!authority.empty() && authority.front() == '[') { // [IPv6 address]
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) Malformed("an IPv6 host without its closing ']'");
        hostPart = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') portPart = authority.substr(close + 2);
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        hostPart = authority.substr(0, colon);
        portPart = authority.substr(colon + 1);
    }
    if (!hostPart.empty()) address.host = PercentDecode(hostPart, "host");
    if (!portPart.empty()) address.port = ParseNumber(std::string(portPart), "Port", 1, 65535);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const std::string key(item.substr(0, eq));
        const std::string value =
            PercentDecode(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1), "parameters");
        if (key == "host") address.host = value;
        else if (key == "port") address.port = ParseNumber(value, "Port", 1, 65535);
        else if (key == "dbname") address.database = value;
        else if (key == "user") address.user = value;
        else if (key == "password") address.password = value;
        else if (key == "connect_timeout") address.connectTimeoutSeconds = ParseNumber(value, "connect_timeout", 1, 3600);
        else if (key == "project_kind") address.kind = ParseKind(value);
        else Malformed(fmt::format("unknown URI parameter '{}'", key));
    }
    return address;
}

ServerAddress ParseKeyValueText(std::string_view text) {
    ServerAddress address;
    for (const auto& [key, value] : KeyValues(text)) {
        if (EqualNoCase(key, "Provider")) {
            if (!StartsWithNoCase(value, "PostgreSQL"))
                Malformed(fmt::format("Provider '{}' is not PostgreSQL", value));
        } else if (EqualNoCase(key, "Host") || EqualNoCase(key, "Server")) {
            address.host = value;
        } else if (EqualNoCase(key, "Port")) {
            address.port = ParseNumber(value, "Port", 1, 65535);
        } else if (EqualNoCase(key, "Database") || EqualNoCase(key, "Initial Catalog")) {
            address.database = value;
        } else if (EqualNoCase(key, "User") || EqualNoCase(key, "User ID") || EqualNoCase(key, "Username")) {
            address.user = value;
        } else if (IsPasswordKey(key)) {
            address.password = value;
        } else if (EqualNoCase(key, "Connect Timeout")) {
            address.connectTimeoutSeconds = ParseNumber(value, "Connect Timeout", 1, 3600);
        } else if (EqualNoCase(key, "Project Kind")) {
            address.kind = ParseKind(value);
        } else {
            Malformed(fmt::format("unknown key '{}'", key));
        }
    }
    return address;
}

// The first line of a libpq message, its "FATAL:" and spacing tidied.
std::string OneLine(const char* message) {
    std::string text = message ? message : "";
    for (const char* prefix : {"FATAL:", "ERROR:"})
        if (const std::size_t at = text.find(prefix); at != std::string::npos) text = text.substr(at + std::strlen(prefix));
    std::string out;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            if (!Trim(out).empty()) break;
            continue;
        }
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return Trim(out);
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

const char* KindName(Schema::DatabaseKind kind) {
    return kind == Schema::DatabaseKind::Web ? "web project database" : "template project database";
}

} // namespace

namespace Detail {

struct ServerSessionState {
    ServerAddress address;
    PGconn* conn = nullptr;
    ~ServerSessionState() {
        if (conn) PQfinish(conn);
    }
};

// Here, where the session's state is known.
pg_conn* ServerEngine::Conn() const { return m_session.m_state->conn; }

} // namespace Detail

CString ServerAddress::Describe() const {
    return CString(fmt::format("{}@{}:{}/{}", user, host, port, database));
}

bool IsServerConnectionString(const CString& text) {
    const std::string_view s = text.view();
    if (IsUri(s)) return true;
    // A Provider key naming PostgreSQL, wherever it stands.
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t semi = s.find(';', i);
        const std::string_view part = s.substr(i, (semi == std::string_view::npos ? s.size() : semi) - i);
        const std::size_t eq = part.find('=');
        if (eq != std::string_view::npos && EqualNoCase(Trim(part.substr(0, eq)), "Provider")) {
            std::string value = Trim(part.substr(eq + 1));
            if (!value.empty() && value.front() == '"') value = value.substr(1);
            return StartsWithNoCase(value, "PostgreSQL");
        }
        if (semi == std::string_view::npos) break;
        i = semi + 1;
    }
    return false;
}

ServerAddress ParseServerConnectionString(const CString& text) {
    const std::string_view s = text.view();
    ServerAddress address = IsUri(s) ? ParseUri(Trim(s)) : ParseKeyValueText(s);
    if (address.database.empty()) Malformed("it names no database (Database=...)");
    if (address.user.empty()) Malformed("it names no user (User=...)");
    if (address.host.empty()) Malformed("it names no host (Host=...)");
    return address;
}

CString RedactConnectionString(const CString& text) {
    std::string s(text.view());
    if (IsUri(s)) {
        // postgresql://user:PASSWORD@host... and ?password=...
        const std::size_t start = s.find("://") + 3;
        const std::size_t end = s.find_first_of("/?", start);
        const std::size_t at = s.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = s.find(':', start);
            if (colon != std::string::npos && colon < at) s.replace(colon + 1, at - colon - 1, "***");
        }
        for (std::size_t p = s.find("password="); p != std::string::npos; p = s.find("password=", p + 1)) {
            if (p == 0 || (s[p - 1] != '?' && s[p - 1] != '&')) continue;
            const std::size_t valueAt = p + 9;
            const std::size_t amp = s.find('&', valueAt);
            s.replace(valueAt, (amp == std::string::npos ? s.size() : amp) - valueAt, "***");
        }
        return CString(s);
    }
    // Key=value text: every value whose key is Password or Pwd, quoted or not.
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t eq = s.find('=', i);
        const std::size_t semi = s.find(';', i);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            const std::size_t end = semi == std::string::npos ? s.size() : semi + 1;
            out += s.substr(i, end - i);
            i = end;
            continue;
        }
        const std::string key = s.substr(i, eq - i);
        out += s.substr(i, eq + 1 - i);
        std::size_t j = eq + 1;
        std::size_t valueEnd;
        std::size_t k = j;
        while (k < s.size() && s[k] == ' ') ++k;
        if (k < s.size() && s[k] == '"') {
            valueEnd = k + 1;
            while (valueEnd < s.size()) {
                if (s[valueEnd] == '"') {
                    if (valueEnd + 1 < s.size() && s[valueEnd + 1] == '"') {
                        valueEnd += 2;
                        continue;
                    }
                    ++valueEnd;
                    break;
                }
                ++valueEnd;
            }
            const std::size_t next = s.find(';', valueEnd);
            valueEnd = next == std::string::npos ? s.size() : next;
        } else {
            valueEnd = semi == std::string::npos ? s.size() : semi;
        }
        out += IsPasswordKey(Trim(key)) ? std::string("***") : s.substr(j, valueEnd - j);
        if (valueEnd < s.size()) out += ';';
        i = valueEnd + 1;
    }
    // A text that is not well formed (a quote left open before the password) may hide a
    // password inside another value: mask whatever follows any password key, too.
    for (const std::string_view key : {std::string_view("password"), std::string_view("pwd")}) {
        for (std::size_t p = 0; (p = FindNoCase(out, key, p)) != std::string::npos; p += key.size()) {
            std::size_t k = p + key.size();
            while (k < out.size() && out[k] == ' ') ++k;
            if (k >= out.size() || out[k] != '=') continue;
            const std::size_t end = out.find(';', k + 1);
            out.replace(k + 1, (end == std::string::npos ? out.size() : end) - k - 1, "***");
        }
    }
    return CString(out);
}

ServerSession::ServerSession(const ServerAddress& address) : m_state(std::make_unique<Detail::ServerSessionState>()) {
    m_state->address = address;
    const std::string port = std::to_string(address.port);
    const std::string timeout = std::to_string(address.connectTimeoutSeconds);
    // Parameters one by one (never a conninfo text): no value can add options of its own.
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding",
                          "application_name", nullptr};
    const char* values[] = {address.host.c_str(), port.c_str(), address.database.c_str(), address.user.c_str(),
                            address.password.c_str(), timeout.c_str(), "UTF8", "ktweb", nullptr};
    Detail::LoadClientLibrary();
    m_state->conn = PQconnectdbParams(keys, values, 0);
    const CString where = address.Describe();
    if (!m_state->conn) throw DatabaseException(CString("Cannot connect to the PostgreSQL server: out of memory"));
    if (PQstatus(m_state->conn) != CONNECTION_OK) {
        const std::string message = OneLine(PQerrorMessage(m_state->conn));
        std::string text;
        if (Contains(message, "password authentication failed") || Contains(message, "authentication failed"))
            text = fmt::format("The PostgreSQL server refused the password of user '{}' ({})", address.user,
                               where.view());
        else if (PQconnectionNeedsPassword(m_state->conn) || Contains(message, "no password supplied"))
            text = fmt::format("The PostgreSQL server needs a password for user '{}' ({})", address.user, where.view());
        else if (Contains(message, "database \"") && Contains(message, "does not exist"))
            text = fmt::format("The database '{}' does not exist on the PostgreSQL server ({})", address.database,
                               where.view());
        else if (Contains(message, "could not connect") || Contains(message, "Connection refused") ||
                 Contains(message, "could not translate host name") || Contains(message, "timeout expired") ||
                 Contains(message, "No such file or directory") || Contains(message, "Network is unreachable"))
            text = fmt::format("Cannot reach the PostgreSQL server at {}:{}: {}", address.host, address.port, message);
        else
            text = fmt::format("Cannot connect to the PostgreSQL server ({}): {}", where.view(), message);
        throw DatabaseException(CString(text));
    }
    // A library prints nothing: notices ("already exists, skipping") are dropped.
    PQsetNoticeProcessor(m_state->conn, [](void*, const char*) {}, nullptr);
    CheckServerVersion(PQserverVersion(m_state->conn), address);
}

ServerSession::~ServerSession() = default;

const ServerAddress& ServerSession::Address() const { return m_state->address; }

int ServerSession::ServerVersion() const { return PQserverVersion(m_state->conn); }

void ServerSession::CheckServerVersion(int serverVersion, const ServerAddress& address) {
    if (serverVersion >= MinimumServerVersion) return;
    // From version 10 on the number is major * 10000 + minor.
    const std::string version = serverVersion >= 100000
                                    ? fmt::format("{}.{}", serverVersion / 10000, serverVersion % 10000)
                                    : fmt::format("{}.{}.{}", serverVersion / 10000, serverVersion / 100 % 100,
                                                  serverVersion % 100);
    throw DatabaseException(CString(fmt::format("The PostgreSQL server ({}) runs version {}; version {} or newer is needed",
                                                address.Describe().view(), version,
                                                MinimumServerVersion / 10000)));
}

namespace {

// Runs sql; raises DatabaseException with the server's message when it fails. A connection
// lost before is made again first; one lost now fails this call (the server rolls back
// what it had not committed) and is made again on the next.
PGresult* Run(PGconn* conn, const CString& sql, const ServerAddress& address) {
    if (PQstatus(conn) == CONNECTION_BAD) {
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK)
            throw DatabaseException(CString(fmt::format("Cannot reach the PostgreSQL server at {}:{} again: {}",
                                                        address.host, address.port, OneLine(PQerrorMessage(conn)))));
    }
    PGresult* result = PQexec(conn, sql.GetString());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && PQstatus(conn) == CONNECTION_BAD) {
        const std::string message = OneLine(PQerrorMessage(conn));
        PQclear(result);
        throw DatabaseException(CString(fmt::format("The connection to the PostgreSQL server ({}) was lost: {}",
                                                    address.Describe().view(), message)),
                                sql, 0);
    }
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const int code = state ? static_cast<int>(std::strtol(state, nullptr, 36)) : 0;
        const char* text = result ? PQresultErrorMessage(result) : nullptr;
        const std::string message = OneLine(text && *text ? text : PQerrorMessage(conn));
        PQclear(result);
        // The five-character SQLSTATE as a number (base 36): engine codes are ints.
        throw DatabaseException(CString(message), sql, code);
    }
    return result;
}

} // namespace

void ServerSession::ExecuteCommand(const CString& sql) { PQclear(Run(m_state->conn, sql, m_state->address)); }

CString ServerSession::QueryValue(const CString& sql) {
    PGresult* result = Run(m_state->conn, sql, m_state->address);
    CString value;
    if (PQntuples(result) > 0 && PQnfields(result) > 0 && !PQgetisnull(result, 0, 0)) value = PQgetvalue(result, 0, 0);
    PQclear(result);
    return value;
}

void ServerSession::CheckProjectDatabase(std::optional<Schema::DatabaseKind> expected) {
    const CString where = m_state->address.Describe();
    PGresult* result = PQexec(m_state->conn,
                              fmt::format("SELECT application_id, version FROM \"{}\" LIMIT 2", ServerSchema::MarkerTable).c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const bool noMarker = state && std::string_view(state) == "42P01"; // undefined table
        const std::string message = OneLine(PQresultErrorMessage(result));
        PQclear(result);
        if (noMarker)
            throw DatabaseException(CString(fmt::format(
                "The database '{}' on the PostgreSQL server ({}) is not a project database of this application (it "
                "has no ktweb_schema table)",
                m_state->address.database, where.view())));
        throw DatabaseException(CString(
            fmt::format("Cannot read the schema marker of the PostgreSQL database ({}): {}", where.view(), message)));
    }
    if (PQntuples(result) != 1) {
        PQclear(result);
        throw DatabaseException(CString(fmt::format(
            "The database '{}' on the PostgreSQL server ({}) is not a project database of this application (its "
            "ktweb_schema table does not hold exactly one row)",
            m_state->address.database, where.view())));
    }
    const long applicationId = std::strtol(PQgetvalue(result, 0, 0), nullptr, 10);
    const int version = static_cast<int>(std::strtol(PQgetvalue(result, 0, 1), nullptr, 10));
    PQclear(result);
    std::optional<Schema::DatabaseKind> kind;
    if (applicationId == Schema::WebApplicationId) kind = Schema::DatabaseKind::Web;
    else if (applicationId == Schema::TemplateApplicationId) kind = Schema::DatabaseKind::Template;
    if (!kind)
        throw DatabaseException(CString(fmt::format(
            "The database '{}' on the PostgreSQL server ({}) is a database of another application (application id "
            "0x{:08X})",
            m_state->address.database, where.view(), static_cast<std::uint32_t>(applicationId))));
    if (expected && *kind != *expected)
        throw DatabaseException(CString(fmt::format("The database '{}' on the PostgreSQL server ({}) is a {}, not a {}",
                                                    m_state->address.database, where.view(), KindName(*kind),
                                                    KindName(*expected))));
    if (version > Schema::CurrentVersion)
        throw DatabaseException(CString(fmt::format(
            "The database '{}' on the PostgreSQL server ({}) has schema version {}, made by a newer version of this "
            "library (this one reads up to version {})",
            m_state->address.database, where.view(), version, Schema::CurrentVersion)));
}

PGconn* ServerSession::NativeHandle() const { return m_state->conn; }

} // namespace Kavo::Data
