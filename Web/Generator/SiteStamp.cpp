#include "Web/Generator/SiteStamp.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Exception.h"
#include "Template/TemplateProject.h"
#include "Web/WebHelper.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Webbing::Generator {

namespace {

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// SHA-256 over values, each with its length, so that no two sequences run together alike.
class Digest {
public:
    Digest() : m_context(EVP_MD_CTX_new()) {
        if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
            throw Kavo::ApplicationException("cannot start a SHA-256 digest");
        m_buffer.reserve(1 << 17);
    }
    void Add(std::string_view bytes) {
        const auto length = static_cast<std::uint32_t>(bytes.size());
        const char prefix[4] = {static_cast<char>(length & 0xff), static_cast<char>((length >> 8) & 0xff),
                                static_cast<char>((length >> 16) & 0xff), static_cast<char>(length >> 24)};
        const std::size_t at = m_buffer.size();
        m_buffer.resize(at + sizeof prefix + bytes.size());
        std::memcpy(m_buffer.data() + at, prefix, sizeof prefix);
        if (!bytes.empty()) std::memcpy(m_buffer.data() + at + sizeof prefix, bytes.data(), bytes.size());
        // Gathered first: many small updates cost more than the hashing itself.
        if (m_buffer.size() >= 1 << 16) Flush();
    }
    // The taken values of the current row, each marked with its type and length.
    void AddRow(const Kavo::Data::DataRecordset& rows, const std::vector<int>& taken) {
        m_buffer += '\x03';
        rows.AppendRowBytes(m_buffer, taken);
        if (m_buffer.size() >= 1 << 16) Flush();
    }
    CString Hex() {
        Flush();
        std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(m_context.get(), bytes.data(), &size) != 1)
            throw Kavo::ApplicationException("cannot finish a SHA-256 digest");
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < size; ++i) {
            hex += digits[bytes[i] >> 4];
            hex += digits[bytes[i] & 15];
        }
        return CString(hex);
    }

private:
    void Flush() {
        EVP_DigestUpdate(m_context.get(), m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

    std::unique_ptr<EVP_MD_CTX, DigestFree> m_context;
    std::string m_buffer;
};

bool IsOneOf(const CString& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* each) { return name.CompareNoCase(each) == 0; });
}

// Every row of the table (those where says, in the order of its ID), every column but
// the left-out ones, by name and value; the columns are the table's own, so that a
// column added later counts too. Only the taken ones are read: decoding every column of
// every row is most of the stamp's work.
void AddRows(Digest& digest, Kavo::Data::DataConnection& connection, const char* table, const char* where,
             std::initializer_list<const char*> leftOut, bool pages = false) {
    digest.Add(table);
    const std::string from = std::string(" FROM [") + table + "]";
    std::vector<CString> names;
    {
        Kavo::Data::DataRecordset shape = connection.Execute(CString("SELECT *" + from + " WHERE 1 = 0"));
        for (int i = 0, count = shape.GetFieldCount(); i < count; ++i) names.push_back(shape.GetFieldName(i));
    }
    std::string select;
    bool bracketed = true;
    for (const CString& name : names) {
        if (IsOneOf(name, leftOut)) continue;
        // A bracket in a name cannot be quoted: such a table is read whole.
        bracketed = bracketed && name.Find('[') < 0 && name.Find(']') < 0;
        select += select.empty() ? "SELECT [" : ", [";
        select += name.view();
        select += "]";
    }
    if (!bracketed || select.empty()) select = "SELECT *";
    select += from;
    if (*where) select += std::string(" WHERE ") + where;
    select += " ORDER BY [ID]";
    Kavo::Data::DataRecordset rows = connection.Execute(CString(select));
    const int count = rows.GetFieldCount();
    std::vector<int> taken;
    for (int i = 0; i < count; ++i) {
        const CString name = rows.GetFieldName(i);
        if (IsOneOf(name, leftOut)) continue;
        taken.push_back(i);
        digest.Add(std::string_view(name.GetString(), name.GetLength()));
    }
    int active = -1, activeBegin = -1, activeEnd = -1;
    if (pages)
        for (int i = 0; i < count; ++i) {
            const CString name = rows.GetFieldName(i);
            if (name.CompareNoCase("Active") == 0) active = i;
            else if (name.CompareNoCase("ActiveBegin") == 0) activeBegin = i;
            else if (name.CompareNoCase("ActiveEnd") == 0) activeEnd = i;
        }
    if (pages && (active < 0 || activeBegin < 0 || activeEnd < 0))
        throw Kavo::ApplicationException("the Page table lacks its Active, ActiveBegin or ActiveEnd column");
    for (; !rows.Eof(); rows.MoveNext()) {
        // Each value by its stored type and content, numbers unformatted, texts in place.
        digest.AddRow(rows, taken);
        // A page whose active period begins or ends changes the menus without a write.
        if (pages) {
            const bool now = WebHelper::IsActive(rows.GetBool(active), rows.GetDate(activeBegin),
                                                 rows.GetDate(activeEnd));
            digest.Add(now ? "active now" : "inactive now");
        }
    }
}

// Every file below a design's folder by name, size and change time; the web's output
// folder is passed over should it lie inside (a build writes there), and so are the
// template database's shared-memory and journal files, which opening it touches.
void AddDesign(Digest& digest, const Common::Template::TemplateProject& design, const std::filesystem::path& output) {
    namespace fs = std::filesystem;
    Kavo::IO::Filename base = design.GetSettings().BaseFolder;
    base.SetBackslash(false);
    const fs::path folder(base.GetPath().GetString());
    digest.Add("design");
    digest.Add(folder.string());
    std::error_code error;
    std::vector<std::pair<std::string, std::string>> files;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code ignored;
        if (entry.is_directory(ignored)) {
            if (!output.empty() && fs::equivalent(entry.path(), output, ignored)) it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file(ignored)) continue;
        const std::string name = entry.path().filename().string();
        const auto endsWith = [&](std::string_view end) {
            return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
        };
        if (endsWith("-shm") || endsWith("-journal")) continue;
        const auto size = static_cast<std::uint64_t>(entry.file_size(ignored));
        // A write-ahead log is made anew whenever the database opens: only what it holds counts.
        const auto time = endsWith("-wal") ? std::int64_t{0}
                                           : static_cast<std::int64_t>(
                                                 entry.last_write_time(ignored).time_since_epoch().count());
        std::string facts(reinterpret_cast<const char*>(&size), sizeof size);
        facts.append(reinterpret_cast<const char*>(&time), sizeof time);
        files.emplace_back(fs::relative(entry.path(), folder, ignored).generic_string(), std::move(facts));
    }
    // A folder that cannot be read counts as such, not as empty.
    if (error) digest.Add("unreadable");
    std::sort(files.begin(), files.end());
    for (const auto& [name, facts] : files) {
        digest.Add(name);
        digest.Add(facts);
    }
}

} // namespace

SiteStamp::SiteStamp(WebProject& web, const std::vector<boost::shared_ptr<Common::Template::TemplateProject>>& designs)
    : m_web(web) {
    Kavo::Data::DataConnection& connection = web.Settings.get_Connection();
    Digest digest;
    // Page rows hold the project folders too. Left out: what a build or an item's edit
    // writes into a page row without changing what others show of it.
    AddRows(digest, connection, "Page", "",
            {"BuildState", "WorkflowState", "DateCreated", "DateChanged", "Creator", "LastEditor", "CurrentEditor",
             "AlwaysBuild", "RowVersion"},
            true);
    AddRows(digest, connection, "Asset", "", {"RowVersion"});
    AddRows(digest, connection, "AssetCategory", "", {});
    AddRows(digest, connection, "Form", "", {});
    // Attributes of pages, entailed to their subtrees, and of the site; an article's own
    // ones change only its page, which its edit marks.
    AddRows(digest, connection, "Attribute", "[ArticleID] IS NULL OR [ArticleID] = 0", {});
    Kavo::IO::Filename output = web.Settings.get_OutputBaseFolder();
    output.SetBackslash(false);
    for (const auto& design : designs)
        if (design) AddDesign(digest, *design, std::filesystem::path(output.GetPath().GetString()));
    m_current = digest.Hex();
}

bool SiteStamp::IsStored() const {
    const _variant_t stored = m_web.Settings.GetDynParam(SettingName, _variant_t());
    return !stored.IsEmptyOrNull() && Kavo::Convert::ToString(stored) == m_current;
}

void SiteStamp::Store() const {
    if (!IsStored()) m_web.Settings.SetDynParam(SettingName, _variant_t(m_current));
}

int SiteStamp::CountUnmarked(const std::list<boost::shared_ptr<WebPage>>& pages) const {
    std::list<long> marked;
    m_web.PageManager->GetAllPageIDs(marked, false, true);
    const std::set<long> taken(marked.begin(), marked.end());
    return static_cast<int>(
        std::count_if(pages.begin(), pages.end(), [&](const auto& page) { return taken.count(page->ID) == 0; }));
}

void MarkPageBuilt(WebProject& web, WebPage& page) {
    if (page.BuildState != WebPage::BuildStateNeedsBuild) return;
    page.BuildState = 0;
    if (page.IsProjectFolder() && !dynamic_cast<WebProjectFolder*>(&page)) {
        const auto folder = web.PageManager->GetProjectFolderByID(static_cast<int>(page.ID));
        if (folder && !folder->IsEmpty()) {
            folder->BuildState = 0;
            folder->Store();
            return;
        }
    }
    page.Store();
}

} // namespace Common::Webbing::Generator
