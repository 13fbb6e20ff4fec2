#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A date field (type "datetime"). Values display as date and time in the user's locale.
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionDateTime
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionDateTime> {
public:
    ~WebGenericStyleFieldDefinitionDateTime() override;

    // The value as a date: empty when none is set, "Invalid DateTime" for a value that is
    // no date.
    CString FormatString(const _variant_t& value) const override;

    // A date in the current culture's form (the thread's, else the process locale's);
    // the invariant culture writes "YYYY-MM-DD HH:MM:SS". The time is left out when it is
    // midnight or dateOnly is set. Empty for the null date, "Invalid DateTime" for an
    // invalid one.
    static CString FormatUserDateTime(const COleDateTime& date, bool dateOnly);

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionDateTime(WebStyleBase* style);
    WebGenericStyleFieldDefinitionDateTime(const WebGenericStyleFieldDefinitionDateTime& other);
};

} // namespace Common::Webbing
