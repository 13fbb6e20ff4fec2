#!/usr/bin/env bash
# The main job: builds a small site with the ktweb tool and shows what the library knows of it.
set -euo pipefail
BUILD_DIR=${1:-build}
KTWEB="$BUILD_DIR/ktweb"
"$KTWEB" --version
"$KTWEB" help

DEMO_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ktweb-demo.XXXXXX")
trap 'rm -rf "$DEMO_DIR"' EXIT
SITE="$DEMO_DIR/MySite"

echo; echo "== empty projects"
"$KTWEB" new-web "$SITE"
"$KTWEB" new-template "$DEMO_DIR/Blue.Design"

echo; echo "== project folders and pages"
"$KTWEB" add-folder "$SITE" "Main Site"
"$KTWEB" add-folder "$SITE" "Intranet"
"$KTWEB" add-page "$SITE" Main_Site "Products"
"$KTWEB" add-page "$SITE" Main_Site "Über uns"
"$KTWEB" add-page "$SITE" 'Main_Site$Products' "Größen und Maße"
"$KTWEB" add-page "$SITE" Intranet "Contact us"

echo; echo "== a template project with a page template of two areas, linked as primary"
cat > "$DEMO_DIR/Blue.Design/templates/default.html" <<'HTML'
<html><body>
<kt:grid type="area">
  <kt:param name="area-name" value="main"/>
  <kt:param name="valid-articlestyle" value="*"/>
</kt:grid>
<kt:grid type="area">
  <kt:param name="area-name" value="sidebar"/>
  <kt:param name="valid-articlestyle" value="News;Teaser"/>
</kt:grid>
</body></html>
HTML
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" "Standard" Article News
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" "Menu" Navigation
"$KTWEB" link-template "$SITE" "$DEMO_DIR/Blue.Design" --primary
"$KTWEB" info "$DEMO_DIR/Blue.Design"

echo; echo "== styles with typed fields (\"*\" marks a required field)"
"$KTWEB" add-style "$SITE" News 'Title*:text-singleline:Headline:Untitled' Body:text-multiline-relative \
    'Published:datetime:Published on' Photo:image-select 'Link:url-select:More information'
"$KTWEB" add-style "$SITE" Prices --database --sort Price Product:text-singleline 'Price*:text-singleline' \
    'Since:datetime:Available since'
"$KTWEB" styles "$SITE"

echo; echo "== page items in the areas of a page"
"$KTWEB" add-item "$SITE" 'Main_Site$Products' main "Welcome" --style News
"$KTWEB" add-item "$SITE" 'Main_Site$Products' main "Price list" --database --style Prices
"$KTWEB" add-item "$SITE" 'Main_Site$Products' sidebar "Latest news" --style News
"$KTWEB" add-item "$SITE" 'Main_Site$Products' sidebar "Next week" --style News --draft
"$KTWEB" items "$SITE" 'Main_Site$Products'

echo; echo "== assets and object links"
"$KTWEB" add-text-asset "$SITE" "Greeting" "Welcome to our shop!" Snippets
"$KTWEB" add-text-asset "$SITE" "Opening hours" "Mon-Fri 9-18" Snippets
"$KTWEB" set-item-value "$SITE" Welcome_01 Body \
  'See <a href="oid://page/Main_Site$Ueber_uns">about us</a> and oid://text/Greeting; oid://page/Main_Site$Shop is gone.'
"$KTWEB" assets "$SITE"
"$KTWEB" links "$SITE"

echo; echo "== one article and one database, field by field"
"$KTWEB" set-item-value "$SITE" Welcome_01 Title 'Welcome to "Müller & Söhne"'
"$KTWEB" set-item-value "$SITE" Welcome_01 Link 'oid://page/Main_Site$Ueber_uns'
"$KTWEB" item "$SITE" Welcome_01
"$KTWEB" add-row "$SITE" Price_list_01 'Product=Größe "XL"' Price=12,50 Since=2026-01-05
"$KTWEB" add-row "$SITE" Price_list_01 "Product=O'Brien's tea" Price=3,20 Since=2026-03-01
"$KTWEB" add-row "$SITE" Price_list_01 'Product=Crème brûlée' Price=4,90 Since=2025-11-20
"$KTWEB" item "$SITE" Price_list_01

echo; echo "== ktweb info"
"$KTWEB" info "$SITE"
echo; echo "== ktweb tree"
"$KTWEB" tree "$SITE"
echo; echo "== ktweb build-list"
"$KTWEB" build-list "$SITE"

echo; echo "== ktweb check (the link to the removed shop page above is reported; exit code 1)"
if "$KTWEB" check "$SITE"; then echo "ktweb check found nothing, but the demo has a broken link" >&2; exit 1; fi
echo; echo "== ktweb sql"
"$KTWEB" sql "$SITE" "SELECT TOP 3 [Name], [ObjectID], [BuildState] FROM [Page] WHERE [ParentPageID] IS NOT NULL ORDER BY [Name]"
"$KTWEB" sql "$SITE" "SELECT Area, count(*) AS Items FROM PageItem GROUP BY Area ORDER BY Area" --sqlite --json

echo; echo "== grids: a navigation grid and a database grid in a page template, with their grid templates"
cat > "$DEMO_DIR/Blue.Design/templates/products.html" <<'HTML'
<html><body>
<kt:grid type="menu">Main menu
  <kt:param name="grid-template" value="Bar"/>
  <kt:param name="item-template" value="Menu"/>
  <kt:param name="level" value="1"/>
  <kt:param name="cols" value="6"/>
</kt:grid>
<kt:grid type="area">Content<kt:param name="area-name" value="main"/><kt:param name="valid-articlestyle" value="*"/></kt:grid>
<kt:grid type="database">Price table
  <kt:param name="grid-template" value="Prices"/>
  <kt:param name="rows" value="20"/>
  <kt:param name="sort" value="Price"/>
</kt:grid>
</body></html>
HTML
"$KTWEB" add-grid-template "$DEMO_DIR/Blue.Design" Bar Navigation --start '<ul class="menu">' --end '</ul>' \
    --cell '<li>' '</li>' --separator ' | ' --empty '<p>No pages yet.</p>'
"$KTWEB" add-grid-template "$DEMO_DIR/Blue.Design" Prices Database --start '<table>' --end '</table>' \
    --row '<tr>' '</tr>' --cell '<td>' '</td>' --empty '<p>No prices yet.</p>'
"$KTWEB" grids "$DEMO_DIR/Blue.Design"
"$KTWEB" info "$DEMO_DIR/Blue.Design"
echo; echo "== users and attributes (passwords come from standard input and are stored encrypted)"
printf 'correct horse\n' | "$KTWEB" add-user "$SITE" anna --role administrator --role editor
printf 'battery staple\n' | "$KTWEB" add-user "$SITE" ben --role editor --inactive
"$KTWEB" users "$SITE"
"$KTWEB" set-attribute "$SITE" footer '(c) Müller & Söhne'
"$KTWEB" set-attribute "$SITE" url_postfix '?lang=de'
"$KTWEB" set-attribute "$SITE" --page 'Main_Site$Products' footer 'Prices without VAT'
"$KTWEB" attributes "$SITE" 'Main_Site$Groessen_und_Masse'
echo; echo "== publishing: output files changed since they were recorded as published"
printf '<p>home</p>' > "$SITE/index.html"
printf '<p>about</p>' > "$SITE/about.html"
"$KTWEB" changes "$SITE" --key demo-server
"$KTWEB" mark-published "$SITE" --key demo-server
printf '<p>HOME</p>' > "$SITE/index.html"
rm "$SITE/about.html"
"$KTWEB" changes "$SITE" --key demo-server
echo; echo "== images and files (the picture is drawn right here, as a plain-text PPM)"
awk 'BEGIN { w = 320; h = 200; print "P3"; print w, h; print 255;
  for (y = 0; y < h; y++) for (x = 0; x < w; x++) {
    d = (x - 160) * (x - 160) + (y - 150) * (y - 150);
    if (d < 3600) print 255, 200, 60; else print int(40 + y), int(20 + y / 2), int(120 - y / 3) } }' \
  > "$DEMO_DIR/sunset.ppm"
"$KTWEB" add-image "$SITE" "$DEMO_DIR/sunset.ppm" --width 160
"$KTWEB" add-image "$SITE" "$DEMO_DIR/sunset.ppm" --type png
printf 'Opening hours: Mon-Fri 9-18\n' > "$DEMO_DIR/hours.txt"
"$KTWEB" add-file "$SITE" "$DEMO_DIR/hours.txt" Downloads
"$KTWEB" assets "$SITE"

echo; echo "== ktweb build: the finished site (item templates name fields with kt: markup)"
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" Standard Article News --text \
  '<article><h2><kt:field name="Title"/></h2><p><kt:field name="Body"/></p>
<p><kt:label name="Published"/>: <kt:field name="Published"/> (changed <kt:date format="%d.%m.%Y"/>)</p>
<p><img src="<kt:field name="Photo"/>" alt=""></p></article>'
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" Menu Navigation --text '<a href="<kt:page-url/>"><kt:page-name/></a>'
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" standard Database Prices --text \
  '<td><kt:field name="Product"/></td><td><kt:field name="Price"/></td><td><kt:field name="Since"/></td>'
cat > "$DEMO_DIR/Blue.Design/templates/default.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title><kt:page-name/></title></head><body>
<nav><kt:grid type="menu">Siblings<kt:param name="grid-template" value="Bar"/><kt:param name="item-template" value="Menu"/></kt:grid></nav>
<main><kt:grid type="area">Content<kt:param name="area-name" value="main"/></kt:grid></main>
<aside><kt:grid type="area">Side<kt:param name="area-name" value="sidebar"/></kt:grid></aside>
<footer>#attribute(footer)</footer>
</body></html>
HTML
rm -f "$DEMO_DIR/Blue.Design/templates/products.html"
# The picture imported above: copied into the site's images folder when the page is built.
"$KTWEB" set-item-value "$SITE" Welcome_01 Photo 'oid://image/sunset'
# The news in the sidebar: every field the item template shows has a value.
"$KTWEB" set-item-value "$SITE" Latest_news_01 Title 'New sizes in stock'
"$KTWEB" set-item-value "$SITE" Latest_news_01 Body '<em>From Monday</em>: see <a href="oid://page/Main_Site$Groessen_und_Masse">sizes</a>.'
"$KTWEB" set-item-value "$SITE" Latest_news_01 Published 2026-12-01
"$KTWEB" set-item-value "$SITE" Latest_news_01 Photo 'oid://image/sunset'

# The link to the removed shop page is reported; --strict would fail on it.
"$KTWEB" build "$SITE" --all || true
"$KTWEB" build "$SITE" --all
OUT=${2:-$BUILD_DIR/demo-site}
rm -rf "$OUT"
cp -r "$SITE" "$OUT"
START=$("$KTWEB" tree "$SITE" | sed -n 's/^  Products .*-> \///p')
echo "start page: $(cd "$OUT" && pwd)/$START"

echo; echo "== ktweb migrate: a copy of the site with its database on a private PostgreSQL server, and back"
if PG_ENV="$(scripts/pg-test-server.sh start 2>/dev/null)"; then
  eval "$PG_ENV"
  trap 'scripts/pg-test-server.sh stop "$SERVER_DIR"; rm -rf "$DEMO_DIR"' EXIT
  TEAM="$DEMO_DIR/TeamSite"
  cp -r "$SITE" "$TEAM"
  "$KTWEB" migrate "$TEAM" "$KTWEB_TEST_PG" | sed -n '1p;$p'
  "$KTWEB" info "$TEAM" | grep '^database:' || true
  "$KTWEB" tree "$TEAM" | sed -n '1,3p'
  "$KTWEB" migrate "$TEAM" "$TEAM/web.mdb" | sed -n '1p;$p'
  scripts/pg-test-server.sh stop "$SERVER_DIR"
  trap 'rm -rf "$DEMO_DIR"' EXIT
else
  echo "(PostgreSQL 15 is not installed: skipped)"
fi

echo; echo "== ktweb build: breadcrumb, table of contents and a form (kt:grid type=\"form\")"
"$KTWEB" add-form "$SITE" Kontakt --email info@example.org --success 'oid://page/Main_Site$Products' \
  'textbox:Name*' 'textarea:Nachricht' 'list:Thema:Frage|Lob|Kritik' 'checkbox:Rückruf' 'separator:'
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" Here Navigation --text '<strong><kt:page-name/></strong>'
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" Here Toc --text '<strong><kt:page-name/></strong>'
"$KTWEB" add-item-template "$DEMO_DIR/Blue.Design" Entry Toc --text '<a href="<kt:page-url/>"><kt:page-name/></a>'
"$KTWEB" add-grid-template "$DEMO_DIR/Blue.Design" Crumbs Navigation --start '<p class="path">' --end '</p>' \
    --separator ' &gt; '
"$KTWEB" add-grid-template "$DEMO_DIR/Blue.Design" Tree Toc --start '<ul>' --end '</ul>' --row '<li>' '</li>'
"$KTWEB" add-grid-template "$DEMO_DIR/Blue.Design" Standard Formular --start '<table>' --end '</table>' \
    --row '<tr><td>' '</td></tr>'
cat > "$DEMO_DIR/Blue.Design/templates/contact.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title><kt:page-name/></title></head><body>
<kt:grid type="path">Path<kt:param name="grid-template" value="Crumbs"/><kt:param name="cols" value="9"/><kt:param name="item-template" value="Menu"/><kt:param name="item-template-active" value="Here"/></kt:grid>
<nav><kt:grid type="toc">Contents<kt:param name="grid-template" value="Tree"/><kt:param name="item-template" value="Entry"/><kt:param name="item-template-active" value="Here"/></kt:grid></nav>
<main><kt:grid type="form">Kontakt</kt:grid></main>
</body></html>
HTML
"$KTWEB" sql "$SITE" "UPDATE Page SET Template = 'contact' WHERE Name = 'Contact us'" --write
"$KTWEB" build "$SITE" --all || true
rm -rf "$OUT"
cp -r "$SITE" "$OUT"
echo "contact page: $(cd "$OUT" && pwd)/$("$KTWEB" tree "$SITE" | sed -n 's/^  Contact us .*-> \///p')"
echo "start page: $(cd "$OUT" && pwd)/$START"
