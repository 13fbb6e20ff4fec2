#include "Web/WebArticleStyle.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Text/StringBuilder.h"
#include "Web/WebProject.h"

namespace Common::Webbing {

WebArticleStyle::WebArticleStyle(WebProject* const web) : WebStyleBase(web) { WebArticleStyle::Reset(); }
WebArticleStyle::WebArticleStyle(const WebArticleStyle& other) = default;
WebArticleStyle& WebArticleStyle::operator=(const WebArticleStyle& other) = default;
WebArticleStyle::~WebArticleStyle() = default;

void WebArticleStyle::Reset() {
    WebStyleBase::Reset();
    Kind = KindDefault;
    OrderPosition = 0;
}

void WebArticleStyle::Load(Kavo::Data::DataRecordset& row) {
    WebStyleBase::Load(row);
    Kind = static_cast<KindEnum>(row.GetLong("Type"));
    OrderPosition = row.GetLong("OrderPosition");
}

void WebArticleStyle::Store() { Store(Name); }

void WebArticleStyle::Store(const CString& newName) {
    if (!GetWeb()) throw Kavo::ApplicationException("The article style belongs to no web project.");
    auto& connection = GetWeb()->Settings.get_Connection();
    Kavo::Data::DataRecordset row;
    if (!IsEmpty()) {
        row.OpenForUpdate(connection, Kavo::Data::Sql::Format("SELECT * FROM ArticleStyle WHERE [Name]='%s'", Name));
        if (row.Eof()) row.AddNew();
    } else {
        row.OpenForUpdate(connection, "ArticleStyle");
        row.AddNew();
    }
    Name = newName;
    row["Type"] = static_cast<long>(Kind);
    row["OrderPosition"] = OrderPosition;
    WebStyleBase::Store(row);
    row.Update();
    MarkWebAsModified();
}

CString WebArticleStyle::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebStyleBase::Dump(indentLevel));
    text << "Kind = " << static_cast<long>(Kind) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
