// Every statement the object model runs, as it writes it (Jet SQL), against real web
// and template databases with a few rows each. A statement must run, find the rows the
// data says it should, and (for counts and single values) give the right first value.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SqlQuote.h"


using namespace Kavo::Data;

namespace {

// Picks which of the two seeded connections a statement or store source runs on; Connection maps
// it to web or templates.
enum class Db { Web, Template };

// One case of the statement table, whose expected counts and values follow by hand from kWebRows
// or kTemplateRows. Some cases pin down text comparison: ObjectID='HOME' must find the page stored
// as home, while the category name 'images' must find nothing against the stored Images.
struct Statement {
    const char* use;   // which operation runs it
    Db db;
    // Run exactly as written, with Jet-style brackets, TRUE and #date# literals, on whichever
    // engine the test has.
    const char* sql;
    int rows;          // rows returned, or rows changed by INSERT/UPDATE/DELETE
    // With nullptr only the row count is checked; a null first value is compared as the text NULL.
    const char* first; // text of the first column of the first row ("NULL"), or nullptr
};

// Web data: project folder 1 with pages 2 (Home) and 3 (About, inactive, always built);
// page 4 (o'brien) below page 2. Items 1 (article) and 2 (database) on page 2, item 3
// (article, inactive) on page 3. Assets: image 1, file 2, form 3, text link 4.
const char* const kWebRows[] = {
    "INSERT INTO [Page] ([ID],[ParentPageID],[ProjectFolderID],[Type],[BuildState],[WorkflowState],[Position],"
    "[ObjectID],[Active],[Visible],[AlwaysBuild],[Name],[FileName],[FileType],[Folder],[RootFolder]) VALUES "
    "(1,NULL,0,1,1,2,0,'site',TRUE,TRUE,FALSE,'Site','index','.htm','/','')",
    "INSERT INTO [Page] ([ID],[ParentPageID],[ProjectFolderID],[Type],[BuildState],[WorkflowState],[Position],"
    "[ObjectID],[Active],[Visible],[AlwaysBuild],[Name],[FileName],[FileType],[Folder],[RootFolder]) VALUES "
    "(2,1,1,0,1,2,1,'home',TRUE,TRUE,FALSE,'Home','home','.htm','news','/')",
    "INSERT INTO [Page] ([ID],[ParentPageID],[ProjectFolderID],[Type],[BuildState],[WorkflowState],[Position],"
    "[ObjectID],[Active],[Visible],[AlwaysBuild],[Name],[FileName],[FileType]) VALUES "
    "(3,1,1,0,0,2,2,'about',FALSE,TRUE,TRUE,'About','about','.htm')",
    "INSERT INTO [Page] ([ID],[ParentPageID],[ProjectFolderID],[Type],[BuildState],[WorkflowState],[Position],"
    "[ObjectID],[Active],[Visible],[AlwaysBuild],[Name]) VALUES (4,2,1,0,0,2,1,'o''brien',TRUE,FALSE,FALSE,'Team')",
    "INSERT INTO PageItem (ID,PageID,Area,WorkflowState,Position,Name,ObjectID,Active,DontCache,AlwaysBuild) "
    "VALUES (1,2,'main',2,1,'Intro','intro',TRUE,TRUE,FALSE)",
    "INSERT INTO PageItem (ID,PageID,Area,WorkflowState,Position,Name,ObjectID,Active,DontCache,AlwaysBuild) "
    "VALUES (2,2,'main',2,2,'Table','table',TRUE,FALSE,FALSE)",
    "INSERT INTO PageItem (ID,PageID,Area,WorkflowState,Position,Name,ObjectID,Active,DontCache,AlwaysBuild) "
    "VALUES (3,3,'side',0,1,'Note','note',FALSE,FALSE,TRUE)",
    "INSERT INTO Article (ID,ArticleStyle,ItemTemplate,FieldValues,Meta_Info,[Index]) "
    "VALUES (1,'News','Standard','<fields/>','1','intro text')",
    "INSERT INTO Article (ID,ArticleStyle,FieldValues) VALUES (3,'News','<fields/>')",
    "INSERT INTO [Database] (ID,DatabaseStyle,FieldValues) VALUES (2,'Prices','<table/>')",
    "INSERT INTO ArticleStyle (Name,[Type],IsUserSelectable,OrderPosition) VALUES ('News',0,TRUE,1)",
    "INSERT INTO ArticleStyle (Name,[Type],IsUserSelectable,OrderPosition) VALUES ('Plain',1,FALSE,2)",
    "INSERT INTO DatabaseStyle (Name,IsUserSelectable) VALUES ('Prices',TRUE)",
    "INSERT INTO AssetCategory (ID,Name,[Type]) VALUES (1,'Images',3)",
    "INSERT INTO AssetCategory (ID,Name,[Type]) VALUES (2,'URL',1)",
    "INSERT INTO Asset (ID,[Type],Name,ObjectID,CategoryID,[Value]) VALUES (1,3,'Logo','logo',1,'logo.png')",
    "INSERT INTO Asset (ID,[Type],Name,ObjectID,[Value],Value2,SourceFolderRelative,IsDynamicallyLinked) "
    "VALUES (2,0,'Doc','doc','doc.pdf','docs','',TRUE)",
    "INSERT INTO Asset (ID,[Type],Name,ObjectID) VALUES (3,2,'Contact','contact')",
    "INSERT INTO Form (ID,ActionUrl,EMail) VALUES (3,'http://mail.example/send','a@example.com')",
    "INSERT INTO Asset (ID,[Type],Name,ObjectID,CategoryID,[Value]) VALUES (4,1,'Link','link',2,'http://example.com')",
    "INSERT INTO Attribute (ID,Name,[Value],Entail) VALUES (1,'url_postfix','?x',TRUE)",
    "INSERT INTO Attribute (ID,PageID,Name,[Value]) VALUES (2,2,'color','red')",
    "INSERT INTO Attribute (ID,ArticleID,Name,[Value]) VALUES (3,1,'a','b')",
    "INSERT INTO [User] (Name,Active,Administrator,Editor) VALUES ('admin',TRUE,TRUE,FALSE)",
    "INSERT INTO [User] (Name,Active,Administrator,Editor) VALUES ('ed',TRUE,FALSE,TRUE)",
    "INSERT INTO Permission (UserName,PageID,EditPage,EditPageItems,Entail) VALUES ('ed',2,TRUE,FALSE,FALSE)",
    "INSERT INTO Publishing (ID,Template,[Type],[Date],[Delete],[Local],[Object],[Path]) "
    "VALUES (1,'main',1,#01/02/2024 03:04:05#,FALSE,TRUE,'home','home.htm')",
    "INSERT INTO Publishing (ID,Template,[Type],[Object],[Path]) VALUES (2,'main',1,'about','o''k.htm')",
    "INSERT INTO FileChange (FilePath,[Unique],FileDate) VALUES ('media/a.png','',#3/4/2024 10:00:00#)",
    "INSERT INTO FileChange (FilePath,[Unique],FileDate) VALUES ('media/a.png','srv1',#3/4/2024 10:00:00#)",
    "INSERT INTO BackpackInfo (RefID,RefType,Name,[Value]) VALUES (2,1,'key','v1')",
    "INSERT INTO BackpackInfo (RefID,RefType,Name,[Value]) VALUES (1,2,'key','v2')",
    "INSERT INTO BackpackInfo (RefID,RefType,Name,[Value]) VALUES (1,5,'key','v3')",
    "INSERT INTO Settings (Name,[Value]) VALUES ('WebSettingsXml','<settings/>')",
};

// Template data: grids Prices (Database) and Main (Area), item templates Standard and Overview for
// the article style News, tag template Box, text template Search, and the template settings row.
const char* const kTemplateRows[] = {
    "INSERT INTO GridTemplate (Name,[Type],Start) VALUES ('Prices','Database','<table>')",
    "INSERT INTO GridTemplate (Name,[Type],Start) VALUES ('Main','Area','<div>')",
    "INSERT INTO ItemTemplate (Name,[Type],ArticleStyle,[Text]) VALUES ('Standard','Article','News','x')",
    "INSERT INTO ItemTemplate (Name,[Type],ArticleStyle,[Text]) VALUES ('Overview','Article','News','y')",
    "INSERT INTO TagTemplate (Name,[Type],StartTag,EndTag) VALUES ('Box','HtmlStyle','<b>','</b>')",
    "INSERT INTO TextTemplate (Name,[Type],[Value]) VALUES ('Search','Sitesearch','find')",
    "INSERT INTO Settings (Name,[Value]) VALUES ('TemplateSettingsXml','<settings/>')",
};

// For example, active pages to build returns 3 rows: pages 1 and 2 have BuildState 1 and page 3
// has AlwaysBuild TRUE, while page 4 has neither and no item with AlwaysBuild; adding Active=TRUE
// and ID <> 2 leaves only page 1. Deletes such as page delete come before cases that still expect
// the deleted row, such as page 4 found by object id, which passes only because each case is
// rolled back.
const Statement kStatements[] = {
    // Entities: load, store and delete by id
    {"attribute by id", Db::Web, "SELECT * FROM Attribute WHERE ID=1", 1, "1"},
    {"attribute delete", Db::Web, "DELETE FROM Attribute WHERE ID=1", 1, nullptr},
    // Backpack pairs of pages, items and assets
    {"backpack delete all", Db::Web, "DELETE FROM [BackpackInfo] WHERE [RefID]=2 AND [RefType]=1", 1, nullptr},
    {"backpack delete one", Db::Web, "DELETE FROM [BackpackInfo] WHERE [RefID]=2 AND [RefType]=1 AND [Name]='KEY'", 1, nullptr},
    {"backpack store", Db::Web, "SELECT * FROM [BackpackInfo] WHERE [RefID]=2 AND [RefType]=1 AND [Name]='key'", 1, "2"},
    {"backpack read value", Db::Web, "SELECT [Value] FROM [BackpackInfo] WHERE [RefID]=2 AND [RefType]=1 AND [Name]='key'", 1, "v1"},
    {"backpack read all", Db::Web, "SELECT [Name], [Value] FROM [BackpackInfo] WHERE [RefID]=2 AND [RefType]=1", 1, "key"},
    {"backpack find by key", Db::Web, "SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='key' AND [RefType]=5", 1, "1"},
    {"backpack find by key and value", Db::Web,
     "SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='key' AND [Value]='v3' AND [RefType]=5", 1, "1"},
    {"backpack find by value", Db::Web, "SELECT [RefID] FROM [BackpackInfo] WHERE [Value]='v1' AND [RefType]=1", 1, "2"},
    // Settings
    {"settings parameter", Db::Web, "SELECT * FROM Settings WHERE [Name]='WebSettingsXml'", 1, "WebSettingsXml"},
    // Statistics
    {"page count", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [Type]=0", 1, "3"},
    {"active page count", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [Active]=TRUE AND [Type]=0", 1, "2"},
    {"image count", Db::Web, "SELECT COUNT(*) FROM [Asset] WHERE [Type]=3", 1, "1"},
    {"folder page count", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [ProjectFolderID]=1", 1, "3"},
    {"folder active page count", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [Active]=TRUE AND [ProjectFolderID]=1", 1, "2"},
    // Page
    {"page by id", Db::Web, "SELECT * FROM Page WHERE ID=2", 1, "2"},
    {"child pages, active and visible", Db::Web,
     "SELECT * FROM [Page] WHERE [Active]=TRUE AND [Visible]=TRUE AND [ParentPageID]=1 ORDER BY [Position]", 1, "2"},
    {"child pages", Db::Web, "SELECT * FROM [Page] WHERE [ParentPageID]=1 ORDER BY [Position]", 2, "2"},
    {"child count, active and visible", Db::Web,
     "SELECT COUNT(*) FROM Page WHERE Active=TRUE AND Visible=TRUE AND ParentPageID=1", 1, "1"},
    {"child count", Db::Web, "SELECT COUNT(*) FROM Page WHERE ParentPageID=2", 1, "1"},
    {"items of a page", Db::Web, "SELECT * FROM PageItemView WHERE PageID=2  ORDER BY [Position]", 2, "1"},
    {"released items of a page", Db::Web,
     "SELECT * FROM PageItemView WHERE PageID=2 AND Active=TRUE AND WorkflowState=2 ORDER BY [Position]", 2, "1"},
    {"items of an area", Db::Web, "SELECT * FROM PageItemView WHERE PageID=2 AND Area='MAIN'  ORDER BY [Position]", 2, "1"},
    {"attributes of a page", Db::Web, "SELECT * FROM Attribute WHERE PageID=2 ORDER BY [Name]", 1, "2"},
    {"attribute of a page by name", Db::Web, "SELECT * FROM Attribute WHERE PageID=2 AND [Name]='color'", 1, "2"},
    {"permissions of a page", Db::Web, "SELECT * FROM Permission WHERE PageID=2 ORDER BY [UserName]", 1, "ed"},
    {"page reload", Db::Web, "SELECT * FROM [Page] WHERE [ID]=2", 1, "2"},
    {"page delete", Db::Web, "DELETE FROM [Page] WHERE [ID]=4", 1, nullptr},
    // Page manager
    {"page by id (manager)", Db::Web, "SELECT * FROM [Page] WHERE ID=3", 1, "3"},
    {"page by object id with a quote", Db::Web, "SELECT * FROM [Page] WHERE [ObjectID]='o''brien'", 1, "4"},
    {"page by object id, other letter case", Db::Web, "SELECT * FROM Page WHERE ObjectID='HOME'", 1, "2"},
    {"page by backpack key and value", Db::Web,
     "SELECT * FROM [Page] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] \tWHERE [RefType]=1 AND [Name]='key' AND "
     "[Value]='v1')",
     1, "2"},
    {"pages with backpack key", Db::Web,
     "SELECT * FROM [Page] WHERE [ID] IN (SELECT [RefID] FROM [BackpackInfo] \tWHERE [RefType]=1 AND [Name]='key')", 1, "2"},
    {"page name", Db::Web, "SELECT [Name] FROM Page WHERE ID=2", 1, "Home"},
    {"first project folder", Db::Web,
     "SELECT TOP 1 * FROM [Page] WHERE Active=TRUE AND Visible=TRUE AND ParentPageID IS NULL ORDER BY [Position]", 1, "1"},
    {"project folders", Db::Web, "SELECT * FROM [Page] WHERE ParentPageID IS NULL ORDER BY [Position]", 1, "1"},
    {"first global page", Db::Web,
     "SELECT TOP 1 * FROM Page WHERE Active=TRUE AND Visible=TRUE AND ParentPageID=1 ORDER BY [Position]", 1, "2"},
    {"first child, no filter", Db::Web, "SELECT TOP 1 * FROM Page WHERE ParentPageID=1 ORDER BY [Position]", 1, "2"},
    {"global pages", Db::Web,
     "SELECT * FROM Page WHERE Active=TRUE \tAND Visible=TRUE \tAND ParentPageID=1 ORDER BY [Position]", 1, "2"},
    {"pages by meta info, active", Db::Web,
     "SELECT * FROM Page WHERE Active=TRUE AND ID IN (SELECT PageID FROM PageItemView WHERE Meta_Info='1')", 1, "2"},
    {"pages by meta info", Db::Web, "SELECT * FROM Page WHERE ID IN (SELECT PageID FROM PageItemView WHERE Meta_Info='1')", 1, "2"},
    {"names and object ids", Db::Web, "SELECT Name, ObjectID FROM Page ORDER BY Name, ObjectID", 4, "About"},
    {"entered folder names", Db::Web,
     "SELECT DISTINCT Folder FROM Page WHERE Folder IS NOT NULL AND Folder<>'/' ORDER BY Folder", 1, "news"},
    {"is project folder", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [ID]=1 AND [Type]=1", 1, "1"},
    {"highest child position", Db::Web, "SELECT MAX([Position]) FROM Page WHERE ParentPageID=2", 1, "1"},
    {"highest top-level position", Db::Web, "SELECT MAX([Position]) FROM Page WHERE ParentPageID IS NULL", 1, "0"},
    {"lowest child position", Db::Web, "SELECT MIN([Position]) FROM Page WHERE ParentPageID=1", 1, "1"},
    {"output file taken", Db::Web,
     "SELECT COUNT(*) FROM Page WHERE ID<>3 AND RootFolder ='/' AND Folder ='news' AND FileName='home'", 1, "1"},
    {"output file taken, no folders", Db::Web,
     "SELECT COUNT(*) FROM Page WHERE ID<>2 AND RootFolder IS NULL AND Folder IS NULL AND FileName='about'", 1, "1"},
    {"object id taken", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [ObjectID]='home' AND [ID]<>3", 1, "1"},
    {"uncached items", Db::Web, "SELECT COUNT(*) FROM PageItemView WHERE PageID=2 AND Area='main' AND DontCache=TRUE ", 1, "1"},
    {"uncached released items", Db::Web,
     "SELECT COUNT(*) FROM PageItemView WHERE PageID=2 AND Area='main' AND DontCache=TRUE AND Active=TRUE AND "
     "WorkflowState=2",
     1, "1"},
    {"pages by url", Db::Web,
     "SELECT * FROM [Page] WHERE ([FileName] LIKE '%home%' OR [FileName]='' OR [FileName] IS NULL) AND      ([FileType] "
     "LIKE '%.htm%' OR [FileType]='' OR [FileType] IS NULL)",
     2, "2"},
    {"total pages, active and to build", Db::Web,
     "SELECT COUNT(*) AS cnt FROM Page WHERE  [Type]=0 AND  Active=TRUE AND  BuildState=1", 1, "1"},
    {"total pages", Db::Web, "SELECT COUNT(*) AS cnt FROM Page", 1, "4"},
    {"total pages of a folder", Db::Web,
     "SELECT COUNT(*) AS cnt FROM Page WHERE  Active=TRUE AND  BuildState=1  AND  [ProjectFolderID]=1 ", 1, "1"},
    {"anything to build, active", Db::Web, "SELECT * FROM Page WHERE Active=TRUE AND BuildState = 1", 2, "1"},
    {"anything to build", Db::Web, "SELECT * FROM Page WHERE BuildState = 1", 2, "1"},
    {"pages to build, search page last", Db::Web,
     "SELECT * FROM [Page] WHERE Active=TRUE AND  (  (BuildState=1 OR AlwaysBuild=TRUE)  OR (ID IN (SELECT PageID "
     "FROM PageItem WHERE PageItem.AlwaysBuild=TRUE))  ) AND ID <> 2",
     1, "1"},
    {"search pages to build", Db::Web, "SELECT * FROM [Page] WHERE Active=TRUE AND  AlwaysBuild=TRUE AND (ID = 2 )", 0, nullptr},
    {"active pages to build", Db::Web,
     "SELECT * FROM Page WHERE  (  (BuildState=1 OR AlwaysBuild=TRUE)  OR (ID IN (SELECT PageID FROM PageItem WHERE "
     "PageItem.AlwaysBuild=TRUE))  )",
     3, "1"},
    {"build state check", Db::Web, "SELECT * FROM Page WHERE BuildState=1", 2, "1"},
    {"folder page ids", Db::Web, "SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=1", 3, "2"},
    {"folder page ids, active", Db::Web,
     "SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=1 AND [Active]=TRUE", 2, "2"},
    {"folder page ids, to build", Db::Web,
     "SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=1 AND ([BuildState]=1 OR AlwaysBuild=TRUE OR "
     "(ID IN (SELECT [PageID] FROM PageItem WHERE PageItem.AlwaysBuild=TRUE)))",
     2, "2"},
    {"folder page ids, active and to build", Db::Web,
     "SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=1 AND [Active]=TRUE AND ([BuildState]=1 OR "
     "AlwaysBuild=TRUE OR (ID IN (SELECT [PageID] FROM PageItem WHERE PageItem.AlwaysBuild=TRUE)))",
     1, "2"},
    {"own page to build", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [ID]=2 AND [BuildState]=1", 1, "1"},
    {"own page to build, active", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [ID]=2 AND [BuildState]=1 AND [Active]=TRUE", 1, "1"},
    {"own page active", Db::Web, "SELECT COUNT(*) FROM [Page] WHERE [ID]=3 AND [Active]=TRUE", 1, "0"},
    {"descendants", Db::Web, "SELECT [ID], [Active], [BuildState] FROM Page WHERE ParentPageID=1", 2, "2"},
    {"propagate folders", Db::Web, "SELECT * FROM Page WHERE ParentPageID=1", 2, "2"},
    {"parent folders", Db::Web, "SELECT RootFolder, Folder FROM [Page] WHERE ID=2", 1, "/"},
    // Page items
    {"item by id", Db::Web, "SELECT * FROM PageItem WHERE PageItem.ID=1", 1, "1"},
    {"item delete", Db::Web, "DELETE FROM PageItem WHERE ID=1", 1, nullptr},
    {"items of a page (manager)", Db::Web, "SELECT * FROM PageItemView WHERE [PageID]=2 ORDER BY [Position],[Name]", 2, "1"},
    {"articles of a page", Db::Web,
     "SELECT * FROM PageItemView WHERE ([Article.ID] IS NOT NULL) AND [PageID]=2 ORDER BY [Position],[Name]", 1, "1"},
    {"databases of a page", Db::Web,
     "SELECT * FROM PageItemView WHERE ([Database.ID] IS NOT NULL) AND [PageID]=2 ORDER BY [Position],[Name]", 1, "2"},
    {"items by condition", Db::Web, "SELECT * FROM PageItemView WHERE ID=3  ORDER BY [Position]", 1, "3"},
    {"items with backpack key", Db::Web,
     "SELECT * FROM [PageItemView] WHERE [PageItem].[ID] IN (SELECT [RefID] FROM [BackpackInfo] \tWHERE [RefType]=2 "
     "AND [Name]='key')",
     1, "1"},
    {"article names", Db::Web,
     "SELECT Name, ObjectID FROM PageItemView WHERE (Article.ID IS NOT NULL) AND (ObjectID IS NOT NULL) ORDER BY Name, "
     "ObjectID",
     2, "Intro"},
    {"database names", Db::Web,
     "SELECT Name, ObjectID FROM PageItemView WHERE Database.ID IS NOT NULL ORDER BY Name, ObjectID", 1, "Table"},
    {"item by id through the view", Db::Web, "SELECT * FROM [PageItemView] WHERE [PageItem].[ID]=1", 1, "1"},
    {"database by id through the view", Db::Web, "SELECT * FROM PageItemView WHERE [PageItem].[ID]=2", 1, "2"},
    {"item by object id", Db::Web, "SELECT * FROM PageItemView WHERE [PageItem].[ObjectID]='INTRO'", 1, "1"},
    {"article by backpack key and value", Db::Web,
     "SELECT * FROM [PageItemView] WHERE [PageItem].[ID]=(SELECT TOP 1 [RefID] FROM [BackpackInfo] \tWHERE [RefType]=2 "
     "AND [Name]='key' AND [Value]='v2')",
     1, "1"},
    {"highest item position in area", Db::Web, "SELECT MAX([Position]) FROM PageItem WHERE PageID=2 AND Area='main'", 1, "2"},
    {"highest item position", Db::Web, "SELECT MAX([Position]) FROM PageItem WHERE PageID=2", 1, "2"},
    {"lowest item position in area", Db::Web, "SELECT MIN([Position]) FROM PageItem WHERE PageID=2 AND Area='main'", 1, "1"},
    {"lowest item position, no area", Db::Web,
     "SELECT MIN([Position]) FROM PageItem WHERE PageID=2 AND (Area IS NULL OR Area='')", 1, "NULL"},
    {"item object id taken", Db::Web, "SELECT COUNT(*) FROM [PageItem] WHERE [ObjectID]='intro' AND [ID]<>2", 1, "1"},
    {"items of an article style", Db::Web, "SELECT COUNT(*) FROM [PageItemView] WHERE [ArticleStyle]='news'", 1, "2"},
    {"items of a database style", Db::Web, "SELECT COUNT(*) FROM [PageItemView] WHERE [DatabaseStyle]='Prices'", 1, "1"},
    {"article style selectable", Db::Web,
     "SELECT COUNT(*) FROM [ArticleStyle] WHERE [Name]='News' AND [IsUserSelectable]=TRUE", 1, "1"},
    {"database style selectable", Db::Web,
     "SELECT COUNT(*) FROM [DatabaseStyle] WHERE [Name]='Prices' AND [IsUserSelectable]=TRUE", 1, "1"},
    {"article style by name", Db::Web, "SELECT * FROM ArticleStyle WHERE Name='News'", 1, "News"},
    {"database style by name", Db::Web, "SELECT * FROM DatabaseStyle WHERE Name='Prices'", 1, "Prices"},
    {"article styles of a kind", Db::Web, "SELECT * FROM ArticleStyle WHERE [Type]=0 ORDER BY [OrderPosition], [Name]", 1, "News"},
    {"all article styles", Db::Web, "SELECT * FROM ArticleStyle ORDER BY [OrderPosition], [Name]", 2, "News"},
    {"article style names of a kind", Db::Web,
     "SELECT [Name] FROM ArticleStyle WHERE [Type]=1 ORDER BY [OrderPosition], [Name]", 1, "Plain"},
    {"all database styles", Db::Web, "SELECT * FROM DatabaseStyle ORDER BY [Name]", 1, "Prices"},
    {"database style names", Db::Web, "SELECT [Name] FROM DatabaseStyle ORDER BY [Name]", 1, "Prices"},
    {"item object id free", Db::Web, "SELECT COUNT(*) FROM PageItem WHERE ObjectID='intro' AND [ID]<>1", 1, "0"},
    // Styles
    {"style store", Db::Web, "SELECT * FROM ArticleStyle WHERE [Name]='news'", 1, "News"},
    {"article style delete", Db::Web, "DELETE FROM ArticleStyle WHERE [Name]='Plain'", 1, nullptr},
    {"database style delete", Db::Web, "DELETE FROM DatabaseStyle WHERE [Name]='Prices'", 1, nullptr},
    {"style exists", Db::Web, "SELECT COUNT(*) FROM ArticleStyle WHERE [Name]='News'", 1, "1"},
    {"style rename", Db::Web, "UPDATE ArticleStyle SET [Name]='Latest' WHERE [Name]='News'", 1, nullptr},
    // Articles and databases
    {"raw article values", Db::Web, "SELECT [FieldValues] FROM [Article] WHERE [ID]=1", 1, "<fields/>"},
    {"article store", Db::Web, "SELECT * FROM Article WHERE Article.ID=1", 1, "1"},
    {"article delete", Db::Web, "DELETE FROM Article WHERE ID=1", 1, nullptr},
    {"raw database values", Db::Web, "SELECT FieldValues FROM Database WHERE ID=2", 1, "<table/>"},
    {"database style of a database", Db::Web, "SELECT * FROM DatabaseStyle WHERE [Name]='Prices'", 1, "Prices"},
    {"database store", Db::Web, "SELECT * FROM [Database] WHERE [ID]=2", 1, "2"},
    {"database delete", Db::Web, "DELETE FROM [Database] WHERE [ID]=2", 1, nullptr},
    // Assets
    {"asset store", Db::Web, "SELECT * FROM Asset WHERE Asset.ID=1", 1, "1"},
    {"asset object id taken", Db::Web, "SELECT COUNT(*) FROM [Asset] WHERE [ObjectID]='logo' AND [ID]<>2", 1, "1"},
    {"asset delete", Db::Web, "DELETE FROM Asset WHERE ID=4", 1, nullptr},
    {"form delete", Db::Web, "DELETE FROM Form WHERE ID=3", 1, nullptr},
    {"category by id", Db::Web, "SELECT * FROM AssetCategory WHERE ID=1", 1, "1"},
    {"asset by id", Db::Web, "SELECT * FROM Asset WHERE ID=1", 1, "1"},
    {"category delete", Db::Web, "DELETE FROM AssetCategory WHERE ID=2", 1, nullptr},
    {"category by name", Db::Web, "SELECT * FROM AssetCategory WHERE [Name]='Images' and [Type]=3", 1, "1"},
    {"category names compare exactly", Db::Web, "SELECT * FROM AssetCategory WHERE [Name]='images' and [Type]=3", 0, nullptr},
    {"asset by id and type", Db::Web, "SELECT * FROM Asset WHERE [ID]=1 AND [Type]=3", 1, "1"},
    {"form by id", Db::Web, "SELECT * FROM AssetFormView WHERE Asset.ID=3 AND [Type]=2", 1, "3"},
    {"asset by object id and type", Db::Web, "SELECT * FROM Asset WHERE [ObjectID]='logo' AND [Type] = 3", 1, "1"},
    {"form by object id", Db::Web,
     "SELECT [Asset].[ID] AS [ID],* FROM AssetFormView WHERE [ObjectID]='contact' AND [Type] = 2", 1, "3"},
    {"form by name", Db::Web, "SELECT [Asset].[ID] AS [ID],* FROM AssetFormView WHERE [Name]='Contact' AND [Type] = 2", 1, "3"},
    {"asset by value", Db::Web, "SELECT * FROM Asset WHERE [Value]='logo.png' AND [Type] = 3", 1, "1"},
    {"file asset by name", Db::Web, "SELECT * FROM [Asset] WHERE [Value]='doc.pdf' AND [Type] = 0", 1, "2"},
    {"file asset by name in the files folder", Db::Web,
     "SELECT * FROM [Asset] WHERE [Value]='doc.pdf' AND (SourceFolderRelative='' OR SourceFolderRelative IS NULL) AND "
     "[Type] = 0",
     1, "2"},
    {"file asset by name in a subfolder", Db::Web,
     "SELECT * FROM [Asset] WHERE [Value]='doc.pdf' AND (SourceFolderRelative='sub') AND [Type] = 0", 0, nullptr},
    {"asset by backpack key", Db::Web,
     "SELECT * FROM [Asset] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] WHERE [RefType]=5 AND [Name]='key')", 1, "1"},
    {"asset by backpack key and value", Db::Web,
     "SELECT * FROM [Asset] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] \tWHERE [RefType]=5 AND [Name]='key' AND "
     "[Value]='v3')",
     1, "1"},
    {"asset by object id", Db::Web, "SELECT * FROM [Asset] WHERE [ObjectID]='doc'", 1, "2"},
    {"form by object id (any type)", Db::Web, "SELECT * FROM [AssetFormView] WHERE [ObjectID]='contact'", 1, "3"},
    {"all categories", Db::Web, "SELECT * FROM [AssetCategory] ORDER BY [Type], [Name]", 2, "2"},
    {"categories of a type", Db::Web, "SELECT * FROM AssetCategory WHERE [Type]=3 ORDER BY [Name]", 1, "1"},
    {"assets of a category", Db::Web, "SELECT * FROM Asset WHERE [Type]=3 AND CategoryID=1 ORDER BY [Name]", 1, "1"},
    {"texts by value", Db::Web, "SELECT * FROM Asset WHERE [Type]=1 ORDER BY Value", 1, "4"},
    {"forms by value", Db::Web, "SELECT * FROM [AssetFormView] WHERE [Type]=2 ORDER BY [Value]", 1, "3"},
    {"assets of a type", Db::Web, "SELECT * FROM Asset WHERE [Type]=0 ORDER BY [Name]", 1, "2"},
    {"files in the files folder", Db::Web,
     "SELECT * FROM Asset WHERE [Type]=0 AND (SourceFolderRelative IS NULL OR SourceFolderRelative='') ORDER BY [Name]", 1, "2"},
    {"files in a subfolder", Db::Web, "SELECT * FROM Asset WHERE [Type]=0 AND SourceFolderRelative='sub' ORDER BY [Name]", 0, nullptr},
    {"file ids", Db::Web, "SELECT ID FROM Asset WHERE [Type]=0 ORDER BY Value", 1, "2"},
    {"linked file ids", Db::Web, "SELECT ID FROM Asset WHERE [Type]=0 AND IsDynamicallyLinked=TRUE ORDER BY Value", 1, "2"},
    {"asset names", Db::Web, "SELECT Name, ObjectID FROM Asset WHERE [Type]=3 ORDER BY Name", 1, "Logo"},
    {"link names", Db::Web,
     "SELECT Name, ObjectID FROM Asset WHERE [Type]=1 AND CategoryID=(SELECT ID FROM AssetCategory WHERE Name='URL') "
     "ORDER BY Name",
     1, "Link"},
    {"entered file folders", Db::Web,
     "SELECT DISTINCT Value2 FROM Asset WHERE Value2 IS NOT NULL AND Value2<>'/' ORDER BY Value2", 1, "docs"},
    {"form names", Db::Web, "SELECT [Name] FROM AssetFormView ORDER BY [Name]", 1, "Contact"},
    {"form addresses", Db::Web, "SELECT DISTINCT EMail FROM AssetFormView WHERE EMail IS NOT NULL ORDER BY EMail", 1, "a@example.com"},
    {"form actions", Db::Web,
     "SELECT DISTINCT ActionUrl FROM AssetFormView WHERE EMail IS NOT NULL ORDER BY ActionUrl", 1, "http://mail.example/send"},
    {"assets in a category", Db::Web, "SELECT COUNT(*) FROM Asset WHERE [Type]=3 AND CategoryID=1", 1, "1"},
    {"files by folder text", Db::Web, "SELECT * FROM Asset WHERE [Type]=0 AND SourceFolderRelative LIKE '%%' ORDER BY [Name]", 1, "2"},
    {"form store", Db::Web, "SELECT * FROM Form WHERE ID=3", 1, "3"},
    // Attributes
    {"global attribute by name", Db::Web,
     "SELECT * FROM [Attribute] WHERE [ArticleID] IS NULL AND [PageID] IS NULL AND [Name]='url_postfix'", 1, "1"},
    {"page attribute by name", Db::Web, "SELECT * FROM Attribute WHERE ArticleID IS NULL AND PageID=2 AND [Name]='color'", 1, "2"},
    {"attribute by id (manager)", Db::Web, "SELECT * FROM [Attribute] WHERE [ID]=1", 1, "1"},
    {"global attributes", Db::Web,
     "SELECT * FROM [Attribute] WHERE [PageID] IS NULL AND [ArticleID] IS NULL ORDER BY [Name]", 1, "1"},
    {"page attributes", Db::Web, "SELECT * FROM Attribute WHERE PageID=2 AND ArticleID IS NULL ORDER BY [Name]", 1, "2"},
    {"attribute names", Db::Web, "SELECT DISTINCT([Name]) FROM Attribute ORDER BY [Name]", 3, "a"},
    // Users and permissions
    {"user by name", Db::Web, "SELECT * FROM [User] WHERE [Name]='ADMIN'", 1, "admin"},
    {"user delete", Db::Web, "DELETE FROM [User] WHERE [Name]='ed'", 1, nullptr},
    {"permissions of a user", Db::Web, "SELECT * FROM Permission WHERE [UserName]='ed' ORDER BY [PageID]", 1, "ed"},
    {"permission of a user on a page", Db::Web, "SELECT * FROM Permission WHERE [UserName]='ed' AND [PageID]=2", 1, "ed"},
    {"active user by name", Db::Web, "SELECT * FROM [User] WHERE [Name]='admin' and [Active]=TRUE", 1, "admin"},
    {"all users", Db::Web, "SELECT * FROM [User] ORDER BY [Name]", 2, "admin"},
    {"active administrators", Db::Web, "SELECT * FROM [User] WHERE Active=TRUE AND Administrator=TRUE ORDER BY [Name]", 1, "admin"},
    {"permission store", Db::Web, "SELECT * FROM Permission WHERE UserName='ed' AND PageID=2", 1, "ed"},
    {"permission delete", Db::Web, "DELETE FROM [Permission] WHERE UserName='ed' AND PageID=2", 1, nullptr},
    // Publish store
    {"published file by path with a quote", Db::Web,
     "SELECT  * FROM [Publishing] WHERE Path='o''k.htm' ORDER BY [Path], [Template]", 1, "2"},
    {"first published file", Db::Web,
     "SELECT TOP 1 * FROM [Publishing] WHERE Template='main' AND Type=1 ORDER BY [Path], [Template]", 1, "1"},
    {"published file by every field", Db::Web,
     "SELECT  * FROM [Publishing] WHERE ID=1 AND Template='main' AND Type=1 AND Date=#01/02/2024 03:04:05# AND "
     "([Delete]=FALSE OR [Delete] IS NULL) AND Local=TRUE AND Object='home' AND Path='home.htm' ORDER BY [Path], "
     "[Template]",
     1, "1"},
    {"files not to delete", Db::Web,
     "SELECT  * FROM [Publishing] WHERE ([Delete]=FALSE OR [Delete] IS NULL) ORDER BY [Path], [Template]", 2, "1"},
    {"files to delete", Db::Web, "SELECT  * FROM [Publishing] WHERE [Delete]=TRUE ORDER BY [Path], [Template]", 0, nullptr},
    {"files not local", Db::Web, "SELECT  * FROM [Publishing] WHERE (Local=FALSE OR Local IS NULL) ORDER BY [Path], [Template]", 1, "2"},
    {"files by object pattern", Db::Web, "SELECT  * FROM [Publishing] WHERE Object LIKE 'HO%' ORDER BY [Path], [Template]", 1, "1"},
    {"files by date", Db::Web, "SELECT  * FROM [Publishing] WHERE Date=#1/2/2024 3:04:05# ORDER BY [Path], [Template]", 1, "1"},
    {"published files delete", Db::Web, "DELETE FROM [Publishing] WHERE Path='o''k.htm'", 1, nullptr},
    {"published file store", Db::Web, "SELECT * FROM Publishing WHERE ID=1", 1, "1"},
    {"published file delete", Db::Web, "DELETE FROM Publishing WHERE ID=1", 1, nullptr},
    // File change records
    {"change records of a file", Db::Web, "SELECT * FROM [FileChange] WHERE [FilePath]='media/a.png'", 2, "media/a.png"},
    {"change record of a file and target", Db::Web,
     "SELECT * FROM [FileChange] WHERE [FilePath]='media/a.png' AND [Unique]='srv1'", 1, "media/a.png"},
    {"recorded date", Db::Web, "SELECT [FileDate] FROM [FileChange] WHERE [FilePath]='MEDIA/A.PNG'", 2, "2024-03-04 10:00:00"},
    {"recorded date for no target", Db::Web,
     "SELECT [FileDate] FROM [FileChange] WHERE [FilePath]='media/a.png' AND [Unique]=''", 1, "2024-03-04 10:00:00"},
    {"forget all changes", Db::Web, "DELETE FROM [FileChange]", 2, nullptr},
    {"forget changes of a target", Db::Web, "DELETE FROM [FileChange] WHERE [Unique]='srv1'", 1, nullptr},
    // Template projects
    {"item templates of a style", Db::Template, "SELECT * FROM ItemTemplate WHERE ArticleStyle='News' ORDER BY [Name]", 2, "Overview"},
    {"item template names of a style", Db::Template,
     "SELECT [Name] FROM ItemTemplate WHERE ArticleStyle='news' ORDER BY [Name]", 2, "Overview"},
    {"distinct grid names", Db::Template,
     "SELECT DISTINCT [Name] FROM GridTemplate WHERE [Type]='Database' ORDER BY [Name]", 1, "Prices"},
    {"template settings", Db::Template, "SELECT * FROM Settings WHERE [Name]='TemplateSettingsXml'", 1, "TemplateSettingsXml"},
    {"grids of a type", Db::Template, "SELECT * FROM GridTemplate WHERE [Type]='Area' ORDER BY [Name]", 1, "Main"},
    {"grid types", Db::Template, "SELECT DISTINCT [Type] FROM GridTemplate ORDER BY [Type]", 2, "Area"},
    {"grid names", Db::Template, "SELECT [Name] FROM GridTemplate WHERE [Type]='Area' ORDER BY [Name]", 1, "Main"},
    {"grid by name and type", Db::Template, "SELECT * FROM GridTemplate WHERE [Name]='Prices' AND [Type]='Database'", 1, "Prices"},
    {"grid rename", Db::Template, "UPDATE GridTemplate SET [Name]='Costs' WHERE [Name]='Prices' AND [Type]='Database'", 1, nullptr},
    {"grid delete", Db::Template, "DELETE FROM GridTemplate WHERE [Name]='Main' AND [Type]='Area'", 1, nullptr},
    {"grid store", Db::Template, "SELECT * FROM GridTemplate WHERE [Name]='Main' AND [Type] = 'Area'", 1, "Main"},
    {"item templates of a type", Db::Template, "SELECT * FROM ItemTemplate WHERE [Type]='Article' ORDER BY [Name]", 2, "Overview"},
    {"item templates by name and type", Db::Template,
     "SELECT * FROM ItemTemplate WHERE [Name]='Standard' AND [Type]='Article' ORDER BY [ArticleStyle]", 1, "Standard"},
    {"item template types", Db::Template, "SELECT DISTINCT [Type] FROM ItemTemplate ORDER BY [Type]", 1, "Article"},
    {"item template names", Db::Template, "SELECT [Name] FROM ItemTemplate WHERE [Type]='Article' ORDER BY [Name]", 2, "Overview"},
    {"item template by key", Db::Template,
     "SELECT * FROM ItemTemplate WHERE [Name]='Standard' AND ArticleStyle ='News' AND [Type]='Article'", 1, "Standard"},
    {"item template store", Db::Template,
     "SELECT * FROM ItemTemplate WHERE [Name]='Standard' AND Type='Article' AND ArticleStyle='News'", 1, "Standard"},
    {"item template rename", Db::Template,
     "UPDATE ItemTemplate SET [Name]='Main' WHERE [Name]='Standard' AND Type= 'Article' AND ArticleStyle = 'News'", 1, nullptr},
    {"item template delete", Db::Template,
     "DELETE FROM ItemTemplate WHERE [Name]='Standard' AND Type='Article' AND ArticleStyle='News'", 1, nullptr},
    {"tag template by name", Db::Template, "SELECT * FROM TagTemplate WHERE Name='box'", 1, "Box"},
    {"tag templates of a type", Db::Template, "SELECT * FROM TagTemplate WHERE [Type]='HtmlStyle' ORDER BY [Name]", 1, "Box"},
    {"tag template types", Db::Template,
     "SELECT DISTINCT TagTemplate.[Type] FROM TagTemplate ORDER BY TagTemplate.[Type]", 1, "HtmlStyle"},
    {"tag template names", Db::Template, "SELECT [Name] FROM TagTemplate WHERE [Type]='HtmlStyle' ORDER BY [Name]", 1, "Box"},
    {"text template by name", Db::Template, "SELECT * FROM TextTemplate WHERE [Name]='Search'", 1, "Search"},
    {"text template by name and type", Db::Template,
     "SELECT * FROM TextTemplate WHERE [Name]='Search' AND [Type]='Sitesearch'", 1, "Search"},
    {"text templates of a type", Db::Template, "SELECT * FROM TextTemplate WHERE [Type]='Sitesearch' ORDER BY [Name]", 1, "Search"},
    {"text template types", Db::Template, "SELECT DISTINCT [Type] FROM TextTemplate ORDER BY [Type]", 1, "Sitesearch"},
    {"text template names", Db::Template, "SELECT [Name] FROM TextTemplate WHERE [Type]='Sitesearch' ORDER BY [Name]", 1, "Search"},
    {"tag template rename", Db::Template, "UPDATE TagTemplate SET [Name]='Frame' WHERE [Name]='Box'", 1, nullptr},
    {"text template rename", Db::Template, "UPDATE TextTemplate SET [Name]='Find' WHERE [Name]='Search'", 1, nullptr},
    {"tag template delete", Db::Template, "DELETE FROM TagTemplate WHERE [Name]='Box'", 1, nullptr},
    {"text template delete", Db::Template, "DELETE FROM TextTemplate WHERE [Name]='Search'", 1, nullptr},
    {"tag template name taken", Db::Template, "SELECT COUNT(*),[Name] FROM TagTemplate WHERE [Name]='BOX'", 1, "1"},
    {"text template name free", Db::Template, "SELECT COUNT(*),[Name] FROM TextTemplate WHERE [Name]='None'", 1, "0"},
};

// Both databases, created and filled once; each case runs in a transaction that is
// rolled back, so its changes do not reach the next one.
class SeededDatabases : public ::testing::TestWithParam<DataTest::Engine> {
protected:
    // On PostgreSQL the server check comes first, so no database is made when none is configured;
    // each kind then gets a server database of its own. On SQLite two files are created in the
    // temporary folder and opened.
    void SetUp() override {
        if (GetParam() == DataTest::Engine::PostgreSQL) {
            KTWEB_REQUIRE_TEST_SERVER();
            webServer = std::make_unique<DataTest::ServerProjectDatabase>(Schema::DatabaseKind::Web);
            templateServer = std::make_unique<DataTest::ServerProjectDatabase>(Schema::DatabaseKind::Template);
            web.Open(webServer->Text(), DataConnection::EmptyString, DataConnection::EmptyString);
            templates.Open(templateServer->Text(), DataConnection::EmptyString, DataConnection::EmptyString);
        } else {
            Schema::CreateWebDatabase(folder.File("web.mdb"));
            Schema::CreateTemplateDatabase(folder.File("Template.mdb"));
            DataTest::Open(web, folder.File("web.mdb"));
            DataTest::Open(templates, folder.File("Template.mdb"));
        }
        // The seed is committed, so it is the state each per-case transaction goes back to; rows
        // run in array order, one transaction per database.
        DataTransactionGuard seedWeb = web.BeginTransaction();
        for (const char* sql : kWebRows) web.Execute(sql);
        seedWeb.Commit();
        DataTransactionGuard seedTemplates = templates.BeginTransaction();
        for (const char* sql : kTemplateRows) templates.Execute(sql);
        seedTemplates.Commit();
    }
    // Db::Web gives web; any other value gives templates.
    DataConnection& Connection(Db db) { return db == Db::Web ? web : templates; }

    // Created in both modes, being a plain member; only SQLite puts files in it.
    DataTest::TempFolder folder;
    // Set only on PostgreSQL; they hold the server databases whose connection text web and
    // templates opened, for as long as the fixture lives.
    std::unique_ptr<DataTest::ServerProjectDatabase> webServer, templateServer;
    DataConnection web;
    DataConnection templates;
};

// All statements share one seeded pair per engine and run in table order; the transaction per case
// keeps a DELETE or UPDATE from changing what later cases see.
TEST_P(SeededDatabases, EveryStatementRunsWithItsMeaning) {
    for (const Statement& s : kStatements) {
        // Failure messages carry the case's use and SQL, since every case runs inside this one
        // test.
        SCOPED_TRACE(testing::Message() << s.use << ": " << s.sql);
        DataConnection& db = Connection(s.db);
        // The guard is never committed, so the case is undone when it goes out of scope at the end
        // of each iteration.
        DataTransactionGuard undo = db.BeginTransaction();
        // Declared outside the assertion so the result of Execute is still there after
        // ASSERT_NO_THROW.
        DataRecordset rs;
        // An ASSERT returns from the whole test, so a statement that throws stops all remaining
        // cases.
        ASSERT_NO_THROW(rs = db.Execute(s.sql));
        const std::string_view sql(s.sql);
        // The kind comes from the text: a statement starting with SELECT is read, anything else is
        // taken as a change whose affected row count is checked.
        if (sql.starts_with("SELECT")) {
            // The first value is checked before counting, because the count loop moves past the
            // first row.
            if (s.first) {
                // A missing first row is fatal here, since rs[0] below needs a current row.
                ASSERT_FALSE(rs.Eof());
                // Column 0 is the first selected column: for SELECT * the table's first column,
                // such as ID for Page or Name for ArticleStyle, and for COUNT(*) the count itself.
                const _variant_t value = rs[0];
                // A MIN over no rows gives NULL, compared as the text NULL, as in lowest item
                // position, no area, where page 2 has only main items; dates compare by their text
                // form, such as 2024-03-04 10:00:00.
                EXPECT_EQ(value.IsNull() ? CString("NULL") : Kavo::Convert::ToString(value), CString(s.first));
            }
            int rows = 0;
            // Counts from the still unmoved first row to the end, so the row read above is
            // included.
            for (; !rs.Eof(); rs.MoveNext()) ++rows;
            // For example, child pages gives 2: pages 2 and 3 have parent 1, while page 4 sits
            // below page 2.
            EXPECT_EQ(rows, s.rows);
        } else {
            // A change returns no rows; GetRecordsAffected gives the rows it touched, such as 2
            // for forget all changes, which deletes both FileChange rows.
            EXPECT_TRUE(rs.Eof());
            EXPECT_EQ(db.GetRecordsAffected(), s.rows);
        }
    }
}

// Tables and queries that stores open for update: a new row gets written (and for a
// table with an auto-number, its ID read back); an existing row found by the query is
// changed in place.
struct UpdateSource {
    Db db;
    // A bare table name or a query; the test adds a row whenever the opened source starts at Eof
    // and otherwise changes the row it found.
    const char* source;
    const char* column; // a text column to write
    // Written to column and then searched for: each value is absent from the seed and holds no
    // single quote, since the check query puts it between quotes as it stands, so a count of 1
    // means exactly this row.
    const char* value;
};

// Covers both databases. For example, Permission with admin must yield one admin row where the
// seed has only ed, while the Permission query renames ed's row on page 2 to editor.
const UpdateSource kUpdateSources[] = {
    {Db::Web, "Attribute", "Name", "new"},
    {Db::Web, "SELECT * FROM Attribute WHERE ID=2", "Name", "changed"},
    {Db::Web, "Settings", "Name", "NewParameter"},
    {Db::Web, "Page", "Name", "New page"},
    {Db::Web, "SELECT * FROM Page WHERE ID=2", "Title", "Welcome"},
    {Db::Web, "SELECT * FROM [Page] WHERE [ID]=4", "Name", "Team 2"},
    {Db::Web, "PageItem", "Name", "New item"},
    {Db::Web, "SELECT * FROM PageItem WHERE PageItem.ID=1", "Name", "Intro 2"},
    {Db::Web, "ArticleStyle", "Name", "Gallery"},
    {Db::Web, "SELECT * FROM ArticleStyle WHERE [Name]='News'", "FieldDefs", "<styles/>"},
    {Db::Web, "SELECT * FROM Article WHERE Article.ID=1", "Excerpt", "short"},
    {Db::Web, "SELECT * FROM [Database] WHERE [ID]=2", "Index", "all"},
    {Db::Web, "Asset", "Name", "New asset"},
    {Db::Web, "SELECT * FROM Asset WHERE Asset.ID=1", "Name", "Logo 2"},
    {Db::Web, "SELECT * FROM Asset WHERE ID=2", "Value2", "papers"},
    {Db::Web, "AssetCategory", "Name", "Photos"},
    {Db::Web, "SELECT * FROM AssetCategory WHERE ID=1", "Name", "Pictures"},
    {Db::Web, "SELECT * FROM Form WHERE ID=3", "Subject", "Hello"},
    {Db::Web, "[User]", "Name", "guest"},
    {Db::Web, "SELECT * FROM [User] WHERE [Name]='admin'", "Password", "secret"},
    {Db::Web, "Permission", "UserName", "admin"},
    {Db::Web, "SELECT * FROM Permission WHERE UserName='ed' AND PageID=2", "UserName", "editor"},
    {Db::Web, "Publishing", "Path", "new.htm"},
    {Db::Web, "SELECT * FROM Publishing WHERE ID=1", "Path", "index.htm"},
    {Db::Web, "SELECT * FROM [BackpackInfo] WHERE [RefID]=2 AND [RefType]=1 AND [Name]='key'", "Value", "v9"},
    {Db::Web, "SELECT * FROM [FileChange] WHERE [FilePath]='media/a.png' AND [Unique]='srv1'", "Unique", "srv2"},
    {Db::Template, "GridTemplate", "Name", "Menu"},
    {Db::Template, "SELECT * FROM GridTemplate WHERE [Name]='Main' AND [Type]='Area'", "Start", "<section>"},
    {Db::Template, "ItemTemplate", "Name", "List"},
    {Db::Template, "SELECT * FROM ItemTemplate WHERE [Name]='Standard' AND [Type]='Article' AND ArticleStyle='News'", "Text", "z"},
    {Db::Template, "TagTemplate", "Name", "Frame"},
    {Db::Template, "SELECT * FROM TagTemplate WHERE [Name]='Box'", "StartTag", "<i>"},
    {Db::Template, "TextTemplate", "Name", "Mail"},
    {Db::Template, "SELECT * FROM TextTemplate WHERE [Name]='Search'", "Value", "seek"},
    {Db::Template, "Settings", "Name", "Other"},
};

// The table a source writes to: the name itself, or the one after FROM.
CString TableOf(const char* source) {
    // Works on the first FROM followed by a space, case sensitive; a text without it, such as a
    // bare table name, is kept whole.
    std::string text(source);
    if (const auto from = text.find("FROM "); from != std::string::npos) {
        // For SELECT * FROM [Page] WHERE [ID]=4 this leaves "[Page] WHERE [ID]=4", cut to [Page]
        // by the next line.
        text = text.substr(from + 5);
        // With no space after the name, find gives npos and substr keeps the rest of the text.
        text = text.substr(0, text.find(' '));
    }
    // Drops the first and last characters when the name starts with a bracket, so [User] becomes
    // User; Attribute passes unchanged.
    if (text.front() == '[') text = text.substr(1, text.size() - 2);
    return CString(text);
}

// Each source is opened for update in a transaction that is never committed, one text column is
// written, and the value is checked on the open recordset and again through a COUNT query on the
// same connection.
TEST_P(SeededDatabases, EveryStoreSourceWritesItsRow) {
    for (const UpdateSource& s : kUpdateSources) {
        // Labels failures with the source text, as every source runs in this one test.
        SCOPED_TRACE(s.source);
        DataConnection& db = Connection(s.db);
        DataTransactionGuard undo = db.BeginTransaction();
        DataRecordset rs;
        rs.OpenForUpdate(db, s.source);
        // Eof right after opening picks the path: no current row means a new one is added,
        // otherwise the found row is changed.
        const bool isNew = rs.Eof();
        if (isNew) {
            rs.AddNew();
            // Columns that must not stay NULL.
            if (rs.HasField("PageID") && TableOf(s.source) == "Permission") rs["PageID"] = 2;
            // A new row with RefID, as BackpackInfo has, gets owner 9 of RefType 1.
            if (rs.HasField("RefID")) {
                rs["RefID"] = 9;
                rs["RefType"] = 1;
            }
            // A new row with a FilePath column, as FileChange has, gets the path x.
            if (rs.HasField("FilePath")) rs["FilePath"] = "x";
            // A new grid gets the type Area alongside the Name written below.
            if (TableOf(s.source) == "GridTemplate") rs["Type"] = "Area";
        }
        // The test column is written after the required ones, on the new or the found row alike.
        rs[s.column] = s.value;
        // A throw from Update ends the whole test, as every source runs in this loop.
        ASSERT_NO_THROW(rs.Update());
        // The value must read back unchanged from the recordset after Update.
        EXPECT_EQ(Kavo::Convert::ToString(rs[s.column]), CString(s.value));
        // For a new row in a table with an ID column, a positive ID shows the auto-number was read
        // back.
        if (isNew && rs.HasField("ID")) {
            EXPECT_GT(Kavo::Convert::ToLong(rs["ID"]), 0);
        }
        // Names are bracketed, so the [User] source gives SELECT COUNT(*) FROM [User] WHERE
        // [Name]='guest'; this runs inside the open transaction, so it sees the uncommitted write.
        DataRecordset stored = db.Execute(Sql::Format("SELECT COUNT(*) FROM [%s] WHERE [%s]='%s'",
                                                      Sql::Fragment(TableOf(s.source)), Sql::Fragment(s.column), s.value));
        // EXPECT rather than ASSERT, so one wrong count still lets the remaining sources run.
        EXPECT_EQ(Kavo::Convert::ToLong(stored[0]), 1);
    }
}

// Runs both tests once per engine, named SQLite and PostgreSQL by EngineName; the PostgreSQL runs
// skip without a test server.
KTWEB_ON_BOTH_ENGINES(SeededDatabases);

} // namespace
