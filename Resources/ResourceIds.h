#pragma once

// Resource ids of the module: string-table messages (IDS_) and list icons (IDI_).
// The numbers are part of the module's interface: hosts look texts and icons up by them.
namespace KtCommonWebTemplate::Resources {

// --- Display texts --------------------------------------------------------

constexpr unsigned int IDS_NO = 6219;
constexpr unsigned int IDS_YES = 6220;
constexpr unsigned int IDS_FILESIZE_KB = 6221;          // "%s kB"
constexpr unsigned int IDS_FILE_NOT_FOUND = 6222;       // "%s (File not found)"
constexpr unsigned int IDS_IMAGE_FILE_NOT_FOUND = 6261; // "%s (Image file not found)"
constexpr unsigned int IDS_FOLDER_NOT_FOUND = 6414;     // "(Folder '%s' not found)"
constexpr unsigned int IDS_TEMPLATELINK_NOT_FOUND = 6262;
constexpr unsigned int IDS_TEMPLATELINK_INACTIVE = 6311;
constexpr unsigned int IDS_LINK_ASSET_CATEGORY = 6263; // name of the category of link assets
constexpr unsigned int IDS_PERMISSION_YES = 6415;      // lower-case "yes" of permission columns

// Form defaults and form element types.
constexpr unsigned int IDS_FORM_DEFAULT_GRIDTEMPLATE = 6223;
constexpr unsigned int IDS_FORM_DEFAULT_SUBJECT = 6224;
constexpr unsigned int IDS_FORM_DEFAULT_ACTIONURL = 6264;
constexpr unsigned int IDS_FORMELEMENT_CHECKBOX = 6225;
constexpr unsigned int IDS_FORMELEMENT_LIST = 6226;
constexpr unsigned int IDS_FORMELEMENT_ADDITIONALTEXT = 6227;
constexpr unsigned int IDS_FORMELEMENT_RADIOBUTTON = 6228;
constexpr unsigned int IDS_FORMELEMENT_TEXTBOX = 6229;
constexpr unsigned int IDS_FORMELEMENT_DESCRIPTION = 6412;
constexpr unsigned int IDS_FORMELEMENT_SEPARATOR = 6413;

// Field definition types of styles.
constexpr unsigned int IDS_FIELDTYPE_CUSTOM = 6230; // "Userdefined (%s)" with the subtype
constexpr unsigned int IDS_FIELDTYPE_DATETIME = 6231;
constexpr unsigned int IDS_FIELDTYPE_FORMSELECTION = 6232;
constexpr unsigned int IDS_FIELDTYPE_IMAGESELECT = 6233;
constexpr unsigned int IDS_FIELDTYPE_INFOTEXT = 6234;
constexpr unsigned int IDS_FIELDTYPE_LINE = 6235;
constexpr unsigned int IDS_FIELDTYPE_LIST = 6236;
constexpr unsigned int IDS_FIELDTYPE_MULTILINE = 6237;
constexpr unsigned int IDS_FIELDTYPE_MULTILINE_BR = 6239;
constexpr unsigned int IDS_FIELDTYPE_MULTILINE_RELATIVE = 6240;
constexpr unsigned int IDS_FIELDTYPE_SINGLELINE = 6241;
constexpr unsigned int IDS_FIELDTYPE_URLSELECT = 6242;
constexpr unsigned int IDS_FIELD_DEFAULT_HELPTEXT = 6243; // with the field's label
constexpr unsigned int IDS_ARTICLE_CONTAINS_FORM = 6244;  // with the form's name

// Names of link targets.
constexpr unsigned int IDS_LINK_ARTICLE = 6247;       // item name, page name
constexpr unsigned int IDS_LINK_DATABASE = 6248;      // item name, page name
constexpr unsigned int IDS_LINK_FILE = 6249;          // file name, folder
constexpr unsigned int IDS_LINK_ROOT_FOLDER = 6250;
constexpr unsigned int IDS_LINK_FORM = 6251;
constexpr unsigned int IDS_LINK_IMAGE = 6252;         // image name, category name
constexpr unsigned int IDS_LINK_PAGE = 6253;
constexpr unsigned int IDS_LINK_PAGE_TEMPLATE = 6254; // page name, template title
constexpr unsigned int IDS_LINK_TEXT = 6255;

// --- URL checks -------------------------------------------------------------

constexpr unsigned int IDS_URL_PROTOCOL_NOT_DETECTED = 6245; // with the default protocol
constexpr unsigned int IDS_URL_ADJUST_PROTOCOL_INVALID = 6246;
constexpr unsigned int IDS_URL_INVALID_CHARS = 6256;
constexpr unsigned int IDS_URL_INVALID_INTERNAL_LINK = 6257;
constexpr unsigned int IDS_URL_INVALID_PARAMS = 6258;
constexpr unsigned int IDS_URL_INVALID_PROTOCOL = 6259;
constexpr unsigned int IDS_URL_INVALID_TEXTMARK = 6260;

// --- Failures -----------------------------------------------------------------

constexpr unsigned int IDS_FILE_STATUS_FAILED = 6238; // with the path
constexpr unsigned int IDS_TAGTEMPLATE_NAME_GENERATION_FAILED = 6265;
constexpr unsigned int IDS_TEMPLATE_NOT_PRESENT = 6266;
constexpr unsigned int IDS_TEMPLATE_FILE_NOT_FOUND = 6268;    // with the search pattern
constexpr unsigned int IDS_TEMPLATE_FOLDER_NOT_FOUND = 6269;  // with the template folder
constexpr unsigned int IDS_TEMPLATE_PROJECT_NOT_FOUND = 6270; // with the folder
constexpr unsigned int IDS_TEXTTEMPLATE_NAME_GENERATION_FAILED = 6271;
constexpr unsigned int IDS_WEBPROJECT_INVALID_PATH = 6272;
constexpr unsigned int IDS_ARTICLE_NO_ITEMTEMPLATE = 6273; // with the article style name
constexpr unsigned int IDS_ARTICLESTYLE_NAME_IN_USE = 6276;
constexpr unsigned int IDS_FIELD_UNKNOWN_SUBTYPE = 6287;
constexpr unsigned int IDS_PAGEITEM_UNKNOWN_TYPE = 6292; // with the row dump
constexpr unsigned int IDS_STYLE_UNKNOWN_FIELDTYPE = 6295;
constexpr unsigned int IDS_RELATIVE_PATH_TOO_DEEP = 6301;
constexpr unsigned int IDS_WEBPROJECT_LOADING_CANCELED = 6305;
constexpr unsigned int IDS_WEBPROJECT_CLOSING_CANCELED = 6309;
constexpr unsigned int IDS_IMAGE_NOT_DELETABLE = 6416;

// --- Validation -----------------------------------------------------------------

constexpr unsigned int IDS_ARTICLE_VALIDITY_ORDER = 6274;
constexpr unsigned int IDS_ARTICLE_OBJECTID_IN_USE = 6275;
constexpr unsigned int IDS_ARTICLE_OBJECTID_INVALID = 6298;
constexpr unsigned int IDS_DATABASE_VALIDITY_ORDER = 6279;
constexpr unsigned int IDS_DATABASE_OBJECTID_IN_USE = 6280;
constexpr unsigned int IDS_DATABASE_OBJECTID_INVALID = 6299;
constexpr unsigned int IDS_PAGE_VALIDITY_ORDER = 6289;
constexpr unsigned int IDS_PAGE_OBJECTID_IN_USE = 6291;
constexpr unsigned int IDS_PAGE_OBJECTID_INVALID = 6300;
constexpr unsigned int IDS_ASSET_OBJECTID_IN_USE = 6277;
constexpr unsigned int IDS_ATTRIBUTE_NAME_MISSING = 6278;
constexpr unsigned int IDS_FORM_ACTIONURL_MISSING = 6281;
constexpr unsigned int IDS_FORM_EMAIL_MISSING = 6282;
constexpr unsigned int IDS_FORM_ERRORURL_MISSING = 6283;
constexpr unsigned int IDS_FORM_GRIDTEMPLATE_MISSING = 6284;
constexpr unsigned int IDS_FORM_NAME_MISSING = 6285;
constexpr unsigned int IDS_FORM_SUCCESSURL_MISSING = 6286;
constexpr unsigned int IDS_FIELD_NAME_MISSING = 6288;
constexpr unsigned int IDS_PERMISSION_PAGE_MISSING = 6293;
constexpr unsigned int IDS_PERMISSION_USER_MISSING = 6294;
constexpr unsigned int IDS_USER_NAME_MISSING = 6296;
constexpr unsigned int IDS_USER_ROLE_MISSING = 6297;

// --- List icons (group-icon resources) ------------------------------------------

constexpr unsigned int IDI_ATTRIBUTE = 6201;
constexpr unsigned int IDI_ASSET_CATEGORY = 6204;
constexpr unsigned int IDI_DATABASE = 6205;
constexpr unsigned int IDI_FILE_ASSET = 6206;
constexpr unsigned int IDI_FILE_ASSET_DYNAMIC = 6304; // a dynamically linked file
constexpr unsigned int IDI_FILE_ASSET_NOT_FOUND = 6308;
constexpr unsigned int IDI_FOLDER_ASSET = 6207;
constexpr unsigned int IDI_FOLDER_ASSET_NOT_FOUND = 6307;
constexpr unsigned int IDI_FORM_ASSET = 6208;
constexpr unsigned int IDI_FORM_ELEMENT = 6209;
constexpr unsigned int IDI_IMAGE_ASSET = 6210;
constexpr unsigned int IDI_IMAGE_ASSET_NOT_FOUND = 6310;
constexpr unsigned int IDI_PERMISSION = 6211;
constexpr unsigned int IDI_FIELD_DEFINITION = 6212;
constexpr unsigned int IDI_TEMPLATELINK_ACTIVE = 6213;
constexpr unsigned int IDI_TEMPLATELINK_INACTIVE = 6214; // also: template folder missing
constexpr unsigned int IDI_TEXT_ASSET = 6215;
constexpr unsigned int IDI_USER_ACTIVE = 6216;
constexpr unsigned int IDI_USER_INACTIVE = 6217;

// No icon: the default of list entries.
constexpr unsigned int IDI_NONE = 0xFFFFFFFFu;

} // namespace KtCommonWebTemplate::Resources
