/*
 * Supplies the module's neutral-language message texts. A fixed table pairs each IDS_ id from
 * ResourceIds.h with its printf-style text, and FillStringTable copies every pair into a framework
 * resource module. Module.cpp calls it once, on the module held by its registration object, before
 * that module is registered with the framework. So lookups through the registered module find the
 * texts from the moment the library is loaded.
 */
#include "Resources/StringTable.h"

#include "Resources/ResourceIds.h"

namespace KtCommonWebTemplate {
namespace {

using namespace Resources;

// One row of the table: the id under which a text is stored and the text itself. Both members are
// plain values and a pointer to a string literal, so kStrings is a constant array built at compile
// time with no start-up work of its own.
struct Entry {
    // The key the text is stored under in the resource module: the same number the IDS_ constants
    // give, and the one hosts use to look the text up.
    unsigned int id;
    // Points at a string literal, which lives as long as the library stays loaded. Placeholders in
    // it are left as written; the callers fill them, so their count and order must match what each
    // caller passes.
    const char* text;
};

// Neutral-language texts. Placeholders are printf-style and filled by the callers;
// a few messages are German, as the product has always shipped them.
constexpr Entry kStrings[] = {
    {IDS_NO, "No"},
    {IDS_YES, "Yes"},
    {IDS_FILESIZE_KB, "%s kB"},
    {IDS_FILE_NOT_FOUND, "%s (File not found)"},
    {IDS_FORM_DEFAULT_GRIDTEMPLATE, "Standard"},
    {IDS_FORM_DEFAULT_SUBJECT, "Message through form"},
    {IDS_FORMELEMENT_CHECKBOX, "Checkbox"},
    {IDS_FORMELEMENT_LIST, "List"},
    {IDS_FORMELEMENT_ADDITIONALTEXT, "Additional text"},
    {IDS_FORMELEMENT_RADIOBUTTON, "Radiobutton"},
    {IDS_FORMELEMENT_TEXTBOX, "Textbox"},
    {IDS_FIELDTYPE_CUSTOM, "Userdefined (%s)"},
    {IDS_FIELDTYPE_DATETIME, "Date"},
    {IDS_FIELDTYPE_FORMSELECTION, "Form selection"},
    {IDS_FIELDTYPE_IMAGESELECT, "Image selection"},
    {IDS_FIELDTYPE_INFOTEXT, "Informational text"},
    {IDS_FIELDTYPE_LINE, "Separator"},
    {IDS_FIELDTYPE_LIST, "List"},
    {IDS_FIELDTYPE_MULTILINE, "Textbox multiline"},
    {IDS_FILE_STATUS_FAILED, "The status of the file '%s' cannot be retrieved."},
    {IDS_FIELDTYPE_MULTILINE_BR, "Textbox multiline (with breaks)"},
    {IDS_FIELDTYPE_MULTILINE_RELATIVE, "Textbox HTML simple"},
    {IDS_FIELDTYPE_SINGLELINE, "Textbox singleline"},
    {IDS_FIELDTYPE_URLSELECT, "URL selection"},
    {IDS_FIELD_DEFAULT_HELPTEXT, "Please enter a value in the field '%s'."},
    {IDS_ARTICLE_CONTAINS_FORM, "This article contains the form '%s'."},
    {IDS_URL_PROTOCOL_NOT_DETECTED, "Cannot auto-calculate the protocol. The standard protocol %s will be used."},
    {IDS_URL_ADJUST_PROTOCOL_INVALID, "The protocol contains invalid characters."},
    {IDS_LINK_ARTICLE, "Article '%s' (Page '%s')"},
    {IDS_LINK_DATABASE, "Database '%s' (Page '%s')"},
    {IDS_LINK_FILE, "File '%s' (Folder '%s')"},
    {IDS_LINK_ROOT_FOLDER, "Root folder"},
    {IDS_LINK_FORM, "Form '%s'"},
    {IDS_LINK_IMAGE, "Image '%s' (Category '%s')"},
    {IDS_LINK_PAGE, "Page '%s'"},
    {IDS_LINK_PAGE_TEMPLATE, "Page '%s' (Template '%s')"},
    {IDS_LINK_TEXT, "Text '%s'"},
    {IDS_URL_INVALID_CHARS, "The URL contains invalid characters."},
    {IDS_URL_INVALID_INTERNAL_LINK, "The URL for internal links is invalid."},
    {IDS_URL_INVALID_PARAMS, "The URL contains invalid characters in the parameters."},
    {IDS_URL_INVALID_PROTOCOL, "The protocol contains invalid characters."},
    {IDS_URL_INVALID_TEXTMARK, "The URL contains invalid characters in the text mark."},
    {IDS_IMAGE_FILE_NOT_FOUND, "%s (Image file not found)"},
    {IDS_TEMPLATELINK_NOT_FOUND, "%s (not found)"},
    {IDS_LINK_ASSET_CATEGORY, "URL"},
    // The script of the e-mail form module, relative to the published site.
    {IDS_FORM_DEFAULT_ACTIONURL, "/cgi-bin/formmail.cgi"},
    {IDS_TAGTEMPLATE_NAME_GENERATION_FAILED, "Cannot generate name (tried too often)."},
    {IDS_TEMPLATE_NOT_PRESENT, "No template present."},
    {IDS_TEMPLATE_FILE_NOT_FOUND, "Template file not found: %s."},
    {IDS_TEMPLATE_FOLDER_NOT_FOUND, "Template folder '%s' not found."},
    {IDS_TEMPLATE_PROJECT_NOT_FOUND, "Template with the folder '%s' not found."},
    {IDS_TEXTTEMPLATE_NAME_GENERATION_FAILED, "Cannot generate name (tried too often)."},
    {IDS_WEBPROJECT_INVALID_PATH, "The specified path '%s' is no valid webproject."},
    {IDS_ARTICLE_NO_ITEMTEMPLATE, "No views are associated with the articlestyle '%s'."},
    {IDS_ARTICLE_VALIDITY_ORDER, "The validation begin must be before the validation end."},
    {IDS_ARTICLE_OBJECTID_IN_USE, "The object-ID is already in use. Please specify another object-ID."},
    {IDS_ARTICLESTYLE_NAME_IN_USE,
     "The articlestyle cannot be renamed to '%s', because an articlestyle with this name already exists."},
    {IDS_ASSET_OBJECTID_IN_USE, "The object-ID is already in use. Please specify another object-ID."},
    {IDS_ATTRIBUTE_NAME_MISSING, "The attribute must have a name."},
    {IDS_DATABASE_VALIDITY_ORDER, "The validation begin must be before the validation end."},
    {IDS_DATABASE_OBJECTID_IN_USE, "The object-ID is already in use. Please specify another object-ID."},
    {IDS_FORM_ACTIONURL_MISSING, "Please enter a script."},
    {IDS_FORM_EMAIL_MISSING, "Please enter an e-mail address."},
    {IDS_FORM_ERRORURL_MISSING, "Please enter an error URL."},
    {IDS_FORM_GRIDTEMPLATE_MISSING, "Please select a template."},
    {IDS_FORM_NAME_MISSING, "Please enter a name for the form."},
    {IDS_FORM_SUCCESSURL_MISSING, "Please enter a success URL."},
    {IDS_FIELD_UNKNOWN_SUBTYPE, "Unknown style subtype: %s"},
    {IDS_FIELD_NAME_MISSING, "Das Feld muß einen Namen haben."},
    {IDS_PAGE_VALIDITY_ORDER, "Der Gültigkeitsbeginn muß vor dem Gültigkeitsende liegen."},
    {IDS_PAGE_OBJECTID_IN_USE, "Die Objekt-ID wird bereits verwendet. Geben Sie eine andere Objekt-ID an."},
    {IDS_PAGEITEM_UNKNOWN_TYPE, "Unknown pageitem type. Dump: %s"},
    {IDS_PERMISSION_PAGE_MISSING, "Es ist keine Seite angegeben."},
    {IDS_PERMISSION_USER_MISSING, "Es ist keine Benutzer angegeben."},
    {IDS_STYLE_UNKNOWN_FIELDTYPE, "Unbekannter Webstyle-Elemententyp: %s"},
    {IDS_USER_NAME_MISSING, "Der Benutzername muß angegeben werden."},
    {IDS_USER_ROLE_MISSING, "Der Benutzer muß mindestens in einer Rolle Mitglied sein."},
    {IDS_ARTICLE_OBJECTID_INVALID, "The specified object-id is invalid."},
    {IDS_DATABASE_OBJECTID_INVALID, "The specified object-id is invalid."},
    {IDS_PAGE_OBJECTID_INVALID, "The specified object-id is invalid."},
    {IDS_RELATIVE_PATH_TOO_DEEP, "Cannot detect the relative path, because the nesting level is too deep."},
    {IDS_WEBPROJECT_LOADING_CANCELED, "The loading of the web project was canceled."},
    {IDS_WEBPROJECT_CLOSING_CANCELED, "The closing of the web project was canceled."},
    {IDS_TEMPLATELINK_INACTIVE, "%s (inactive)"},
    {IDS_FORMELEMENT_DESCRIPTION, "Description"},
    {IDS_FORMELEMENT_SEPARATOR, "Separator"},
    {IDS_FOLDER_NOT_FOUND, "(Folder '%s' not found)"},
    {IDS_PERMISSION_YES, "yes"},
    {IDS_IMAGE_NOT_DELETABLE, "You cannot delete this image, because the image is marked as 'not deletable'."},
};

} // namespace

// Walks kStrings in array order and hands each pair to the module's SetString. The array is not
// sorted by id, and nothing here depends on that, because each text is stored under its own id.
// Texts that read the same, such as the object-ID messages, still go in under separate ids, and a
// caller reaches each one only by its id. This function neither registers nor unregisters the
// module; Module.cpp does that once the texts are in.
void FillStringTable(Framework::ResourceModule& module) {
    for (const Entry& entry : kStrings) module.SetString(entry.id, entry.text);
}

} // namespace KtCommonWebTemplate
