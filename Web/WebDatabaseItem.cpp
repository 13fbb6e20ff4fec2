/*
 * Handles one row of a database page item: reading and writing its "row" element, registering it
 * with its database and adding it to the database's list, and comparing and showing it by the
 * field definitions of the database's style. Rows are made through Create, which registers them in
 * the database's SomeHeapT registry. Store then adds a new row to the end of the database's list,
 * and the database's own store calls StoreValues, which draws the ID a new row lacks.
 * WebDatabase::SortRows orders rows through CompareColumn(other, 0), which leads to CompareField.
 * The style is fetched through the database on each call, so a row without a database compares as
 * equal and shows no text.
 */
#include "Web/WebDatabaseItem.h"

#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Exception.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlException.h"
#include "Web/WebDatabase.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebGenericStyleFieldDefinitionDateTime.h"
#include "Web/WebHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Common::Webbing {
namespace {

using Field = WebGenericStyleFieldDefinitionBase;

// Relies on the text field types being consecutive in the enumeration, from single-line to
// relative multi-line; a type outside that range is not treated as text.
bool IsTextType(Field::FieldTypeEnum type) {
    return type >= Field::FieldTypeTextSingleLine && type <= Field::FieldTypeTextMultiLineRelative;
}

// Every type from list to line is shown through WebHelper::GetUserReadableObjectName of its value
// and compared as text.
bool IsLinkLikeType(Field::FieldTypeEnum type) {
    return type >= Field::FieldTypeList && type <= Field::FieldTypeLine;
}

// The date of a value with the time of day dropped; not valid for an empty value or a
// text that is no date.
COleDateTime DayOf(const _variant_t& value) {
    COleDateTime date;
    try {
        date = Kavo::Convert::ToDateTime(value);
    } catch (const Kavo::Exception&) {
        // A value that cannot be converted is marked invalid instead of raising, so callers only
        // test IsValid.
        date.SetStatus(COleDateTime::invalid);
    }
    // Rebuilding the date from year, month and day sets the time to midnight, so two values on the
    // same day compare equal.
    if (date.IsValid()) date.SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
    return date;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar: counting days this way
// needs no care for the negative OLE dates before 1899-12-30.
long long DayNumber(const COleDateTime& date) {
    long long y = date.GetYear();
    const unsigned m = static_cast<unsigned>(date.GetMonth());
    const unsigned d = static_cast<unsigned>(date.GetDay());
    // Months 1 and 2 count toward the previous year, so each year starts in March and the leap day
    // falls at its end. Traced for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    // Rounds down for negative years, so each 400-year era of 146097 days is counted from its own
    // start.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day of the year counted from March 1, from 0 to 365.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// CompareNoCase may return any magnitude; only its sign is kept.
int Sign(long long difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// A missing field reads as empty text, so a row without a value compares equal to one whose value
// is empty.
CString TextOf(const WebDatabaseItem::ValueMap& values, const CString& name) {
    const auto found = values.find(name);
    return found == values.end() ? CString() : Kavo::Convert::ToString(found->second);
}

_variant_t ValueOf(const WebDatabaseItem::ValueMap& values, const CString& name) {
    const auto found = values.find(name);
    return found == values.end() ? _variant_t() : found->second;
}

} // namespace

WebDatabaseItem::WebDatabaseItem(WebDatabase* database)
    : WebEntityBase(database ? database->GetWeb() : nullptr), Database(database), ID(0) {}
// A copy keeps the database pointer, ID and values; CopyFrom calls ResetUnique afterwards where a
// fresh identity is wanted.
WebDatabaseItem::WebDatabaseItem(const WebDatabaseItem& other) = default;
WebDatabaseItem& WebDatabaseItem::operator=(const WebDatabaseItem& other) = default;
WebDatabaseItem::~WebDatabaseItem() = default;

WebDatabaseItem::Ptr WebDatabaseItem::Create(WebDatabase* database) {
    Ptr row(new WebDatabaseItem(database));
    // Store looks the row up in this registry by pointer and raises when it is not there.
    if (database) database->Add(row);
    return row;
}

WebDatabaseItem::Ptr WebDatabaseItem::Create(WebDatabaseItem& other) {
    Ptr row(new WebDatabaseItem(other));
    if (row->Database) row->Database->Add(row);
    return row;
}

void WebDatabaseItem::CopyFrom(const WebDatabaseItem* other) {
    if (!other || other == this) return;
    *this = *other;
    // ID 0 makes the copy a new row: Store lists it, the database's store draws it an ID of its
    // own, and Delete matches it by pointer, never by other's ID.
    ResetUnique();
    ID = 0;
}

void WebDatabaseItem::Store() {
    // A known row (ID not 0) is already listed, and a row without a database has no list to join.
    if (!IsEmpty() || !Database) return;
    // get_Items parses any pending table text first, so the new row comes after the stored rows;
    // this step can raise the XML error.
    auto& rows = Database->get_Items();
    const Ptr self = Database->Find(this);
    if (!self) throw Kavo::ApplicationException("The row does not belong to its database's registry.");
    // A new row stored twice before the database is stored must not be listed twice.
    if (std::find(rows.begin(), rows.end(), self) == rows.end()) rows.push_back(self);
}

void WebDatabaseItem::Delete() {
    if (!Database) return;
    auto& rows = Database->get_Items();
    // A new row (ID 0) is found by identity: every new row has that ID.
    const auto found = std::find_if(rows.begin(), rows.end(), [this](const Ptr& row) {
        // Only the first match is removed, and the row stays registered with the database.
        return IsEmpty() ? row.get() == this : row->ID == ID;
    });
    if (found != rows.end()) rows.erase(found);
}

CString WebDatabaseItem::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "DatabaseID = " << (Database ? Database->ID : 0L) << "\n";
    text << "ID = " << ID << "\n";
    text << "Values.size() = " << static_cast<long>(Values.size()) << "\n";
    return std::move(text).ToString();
}

boost::shared_ptr<WebDatabaseStyle> WebDatabaseItem::GetDatabaseStyle() const {
    return Database ? Database->GetStyle() : boost::shared_ptr<WebDatabaseStyle>();
}

boost::shared_ptr<WebStyleBase> WebDatabaseItem::GetElementStyle() { return GetDatabaseStyle(); }

unsigned int WebDatabaseItem::GetDisplayIcon() const { return 6205; }

WebGenericStyleFieldDefinitionBase* WebDatabaseItem::GetStyleFieldByColumn(int column) const {
    if (!Database || column < 0) return nullptr;
    const boost::shared_ptr<WebDatabaseStyle> style = Database->GetRowStyle();
    return style ? style->GetField(column) : nullptr;
}

_variant_t WebDatabaseItem::GetColumnDisplayText(int column) const {
    const WebGenericStyleFieldDefinitionBase* const field = GetStyleFieldByColumn(column);
    if (!field) return _variant_t(CString());
    const Field::FieldTypeEnum type = field->get_FieldType();
    CString text;
    if (IsTextType(type)) {
        text = TextOf(Values, field->Name);
        text.Replace("\r\n", " ");
        text.Replace("\r", " ");
        text.Replace("\n", " ");
        // Two passes shrink a run of up to four blanks to one: four blanks become two, then one.
        text.Replace("  ", " ");
        text.Replace("  ", " ");
    } else if (type == Field::FieldTypeDateTime) {
        const COleDateTime day = DayOf(ValueOf(Values, field->Name));
        // An empty value shows nothing rather than the text of an invalid date.
        if (day.IsValid()) text = WebGenericStyleFieldDefinitionDateTime::FormatUserDateTime(day, true);
    } else if (IsLinkLikeType(type)) {
        text = WebHelper::GetUserReadableObjectName(TextOf(Values, field->Name), GetWeb());
    }
    // Tags are removed before entities, for every field type.
    return _variant_t(StringHelper::StripHtmlEntities(StringHelper::StripHtmlTags(text)));
}

int WebDatabaseItem::CompareField(const WebDatabaseItem& other, const WebGenericStyleFieldDefinitionBase& field,
                                  bool& applies) const {
    const Field::FieldTypeEnum type = field.get_FieldType();
    int result = 0;
    applies = true;
    if (IsTextType(type) || IsLinkLikeType(type)) {
        result = Sign(TextOf(Values, field.Name).CompareNoCase(TextOf(other.Values, field.Name)));
    } else if (type == Field::FieldTypeDateTime) {
        const COleDateTime mine = DayOf(ValueOf(Values, field.Name));
        const COleDateTime theirs = DayOf(ValueOf(other.Values, field.Name));
        if (mine.IsValid() && theirs.IsValid()) {
            const long long days = DayNumber(mine) - DayNumber(theirs);
            // The lower bound is one above the int minimum so that negating the result for a
            // descending sort cannot overflow; for example, -3000000000 days gives -2147483647,
            // reversed to 2147483647.
            result = static_cast<int>(std::clamp<long long>(days, std::numeric_limits<int>::min() + 1,
                                                            std::numeric_limits<int>::max()));
        } else {
            // A valid date sorts after an empty or invalid one; two such values compare equal.
            result = mine.IsValid() ? 1 : (theirs.IsValid() ? -1 : 0);
        }
    } else {
        // Returns before the reversal: a field that does not compare gives 0 in both directions,
        // and applies lets CompareColumn fall back.
        applies = false;
        return 0;
    }
    const boost::shared_ptr<WebDatabaseStyle> style = Database ? Database->GetRowStyle() : nullptr;
    return style && style->SortDescending ? -result : result;
}

int WebDatabaseItem::CompareFieldColumn(const WebDatabaseItem* other, int column) const {
    const WebGenericStyleFieldDefinitionBase* const field = GetStyleFieldByColumn(column);
    if (!other || !field) return 0;
    // applies is ignored here: a field type that does not compare gives 0.
    bool applies = false;
    return CompareField(*other, *field, applies);
}

int WebDatabaseItem::CompareColumn(EntityDisplayBase* const other, const CString& name) const {
    const auto* const row = dynamic_cast<const WebDatabaseItem*>(other);
    if (!row || !Database) return 0;
    const boost::shared_ptr<WebDatabaseStyle> style = Database->GetRowStyle();
    const WebStyleBase::FieldDefPtr field = style ? style->GetFieldByName(name) : nullptr;
    if (!field) return 0;
    bool applies = false;
    return CompareField(*row, *field, applies);
}

int WebDatabaseItem::CompareColumn(EntityDisplayBase* const other, int /*column*/) const {
    const auto* const row = dynamic_cast<const WebDatabaseItem*>(other);
    if (!row || !Database) return 0;
    const boost::shared_ptr<WebDatabaseStyle> style = Database->GetRowStyle();
    CString sortBy = style ? style->SortBy : CString();
    // Trimming makes a SortBy of blanks count as unset.
    sortBy.Trim();
    // When SortBy names no field of the style, every pair compares equal; there is no fallback to
    // the first field.
    if (!sortBy.IsEmpty()) return CompareColumn(other, sortBy);
    const WebGenericStyleFieldDefinitionBase* const first = GetStyleFieldByColumn(0);
    bool applies = false;
    const int result = first ? CompareField(*row, *first, applies) : 0;
    // With no first field, or one whose type does not compare, the entity's own comparison of
    // column 0 decides.
    return applies ? result : WebEntityBase::CompareColumn(other, 0);
}

void WebDatabaseItem::LoadValues(const IXMLDOMNodePtr& row) {
    if (row.HasAttribute("id")) {
        const CString id = row.GetAttributeText("id");
        try {
            // An absent id leaves ID as it was, which is 0 for a row just made.
            ID = Kavo::Convert::ToLong(_variant_t(id));
        } catch (const Kavo::Exception&) {
            CString message;
            message.Format("The row id '%s' of the database '%s' is not a number.", id,
                           Database ? Database->Name : CString());
            throw Kavo::Xml::XmlException(message);
        }
    }
    for (const IXMLDOMNodePtr& column : row.SelectNodes("column"))
        Values[column.GetAttributeText("name")] = _variant_t(column.GetText());
}

void WebDatabaseItem::StoreValues(const IXMLDOMElementPtr& row) {
    // Only a new row draws an ID, so a row keeps the same ID across later stores.
    if (ID == 0 && Database) ID = Database->DrawRowID();
    row.SetAttribute("id", ID);
    const IXMLDOMDocumentPtr document = row.GetOwnerDocument();
    // Columns are written in ValueMap order, by field name, not in the order of the style's
    // fields.
    for (const auto& [name, value] : Values) {
        IXMLDOMElementPtr column = row.AppendChild(document.CreateElement("column"));
        column.SetAttribute("name", name);
        // A text node: the writer escapes markup in the value.
        column.AppendChild(document.CreateTextNode(Kavo::Convert::ToString(value)));
    }
}

} // namespace Common::Webbing
