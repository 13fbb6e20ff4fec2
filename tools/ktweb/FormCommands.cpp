/*
 * Implements the add-form command. Each "--" argument sets one of the form's mail, URL or
 * grid-template fields from the argument after it. Every other argument is parsed by ReadElement
 * into an element, and elements are appended in the order given. Afterwards the form is stored,
 * the project committed and a summary with the element count printed. An unknown option, a missing
 * option value or an unreadable element prints the usage and returns 2.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Web/WebFormAsset.h"
#include "Web/WebFormAssetElement.h"
#include "Web/WebHelper.h"
#include "Web/WebProject.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace Ktweb {

namespace {

using Common::Webbing::WebFormAssetElement;

// TYPE:NAME[*][:VALUE|VALUE...] as an element; false when it cannot be read.
bool ReadElement(std::string_view text, WebFormAssetElement& element) {
    // Splits at the first two colons: "list:Color*:red|green" gives type "list", name "Color*" and
    // values "red|green". With no second colon the values are empty.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view type = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    const std::size_t valuesAt = rest.find(':');
    std::string_view name = rest.substr(0, valuesAt);
    const std::string_view values = valuesAt == std::string_view::npos ? std::string_view() : rest.substr(valuesAt + 1);
    if (!name.empty() && name.back() == '*') {
        element.put_IsRequired(true);
        name.remove_suffix(1);
    }
    // "textarea" maps to the textbox type and is told apart only by the multiline flag set below.
    static const std::pair<std::string_view, long> types[] = {
        {"textbox", WebFormAssetElement::FieldTypeTextbox},      {"textarea", WebFormAssetElement::FieldTypeTextbox},
        {"list", WebFormAssetElement::FieldTypeList},            {"radio", WebFormAssetElement::FieldTypeRadiobutton},
        {"checkbox", WebFormAssetElement::FieldTypeCheckbox},    {"text", WebFormAssetElement::FieldTypeAdditionalText},
        {"description", WebFormAssetElement::FieldTypeDescription},
        {"separator", WebFormAssetElement::FieldTypeSeparator},
    };
    bool known = false;
    for (const auto& [text, value] : types) {
        if (text != type) continue;
        element.put_FieldType(value);
        known = true;
    }
    // Only a separator may have an empty name, so "separator:" is accepted but "textbox:" is not.
    // A bare "separator" already failed for lacking a colon.
    if (!known || (name.empty() && element.get_FieldType() != WebFormAssetElement::FieldTypeSeparator)) return false;
    element.put_IsMultiline(type == "textarea");
    element.put_Name(CString(name));
    if (element.get_FieldType() == WebFormAssetElement::FieldTypeList ||
        element.get_FieldType() == WebFormAssetElement::FieldTypeRadiobutton) {
        // Splits values at each '|'. For "red|green", pos 0 finds bar 3 ("red"), then pos 4 finds
        // no bar so it uses size 9 ("green"), and pos 10 ends the loop. A trailing bar adds one
        // empty value, and empty values add none.
        for (std::size_t pos = 0; pos <= values.size() && !values.empty();) {
            const std::size_t bar = std::min(values.find('|', pos), values.size());
            element.get_Values().push_back(CString(values.substr(pos, bar - pos)));
            pos = bar + 1;
        }
    } else {
        // Other types keep the whole value text, bars included, as the single value.
        element.put_Value(CString(values));
    }
    return true;
}

} // namespace

int RunAddForm(int argc, char** argv) {
    static const char usage[] = "add-form DIR NAME [--email ADDRESS] [--subject TEXT] [--action URL] [--success URL] "
                                "[--error URL] [--grid-template NAME] ELEMENT...";
    const auto fail = [&] {
        std::fprintf(stderr, "usage: ktweb %s\n  ELEMENT: TYPE:NAME[*][:VALUE|VALUE...] (TYPE: textbox, textarea, "
                             "list, radio, checkbox, text, description, separator; *: required)\n",
                     usage);
        return 2;
    };
    // Only DIR and a non-empty NAME are required, so a form with no elements is accepted.
    if (argc < 4 || argv[2][0] == '-' || argv[3][0] == '-' || argv[3][0] == '\0') return fail();
    return ChangeProject(argv, [&](OpenedProject& project) {
        Common::Webbing::WebFormAsset form(&project.web);
        form.put_Name(argv[3]);
        long position = 0;
        for (int i = 4; i < argc; ++i) {
            const std::string_view option = argv[i];
            // Any argument starting with "--" is treated as an option and takes the next argument
            // as its value.
            if (option.rfind("--", 0) == 0) {
                if (i + 1 >= argc) return fail();
                const CString value = argv[++i];
                if (option == "--email") form.put_EMailAddress(value);
                else if (option == "--subject") form.put_EMailSubject(value);
                else if (option == "--action") form.put_ActionUrl(value);
                else if (option == "--success") form.put_SuccessPageUrl(value);
                else if (option == "--error") form.put_ErrorPageUrl(value);
                else if (option == "--grid-template") form.put_GridTemplateName(value);
                else return fail();
                continue;
            }
            const auto element = WebFormAssetElement::Create(&form);
            if (!ReadElement(option, *element)) {
                std::fprintf(stderr, "ktweb add-form: cannot read the element \"%s\"\n", argv[i]);
                return fail();
            }
            // The host numbers the elements; here they count from 1 in the order given.
            element->put_Position(++position);
            // The element's ID is the same number as its position.
            element->put_ID(position);
            form.get_Elements().push_back(element);
        }
        form.Store();
        project.Commit();
        // The final position equals the number of elements added.
        std::printf("added form %s [%s] -> %s with %ld element(s)\n", form.get_Name().GetString(),
                    form.get_ObjectID().GetString(),
                    Common::Webbing::WebHelper::BuildObjectIDString(&form).GetString(), position);
        return 0;
    });
}

} // namespace Ktweb
