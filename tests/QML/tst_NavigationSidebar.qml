import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

Item {
    id: scene
    width: 1000
    height: 800

    // The program's own classes, made first: the last object of a class made
    // stands in App, and these only show which members the class has.
    Program.FontCatalogModel { id: programModel }

    OrganisationCatalogStandIn { id: catalog }

    QtObject {
        id: settings
        property string greetingPrefix: ""
        property string userFirstName: ""
        property string accountEmail: ""
        property bool showSidebarGreeting: true
        property bool enableGoogleFonts: true
    }

    property var clock: new Date(2026, 5, 15, 9, 30, 0)

    QtObject {
        id: importWindow
        property var opened: []
        function openFontImport(kind, paths) { opened = opened.concat([[kind, paths]]) }
        function showStatusToast(message, icon, colour) {}
    }

    NavigationSidebar {
        id: sidebar
        width: 270
        height: 800
        catalog: catalog
        settings: settings
        win: importWindow
        now: function() { return new Date(scene.clock.getTime()) }
    }

    readonly property QtObject settingsStandIn: settings

    // The sidebar over the program's own model class, which tells the views
    // about a change before its cached list knows it.
    Component {
        id: programSidebar
        NavigationSidebar {
            width: 270
            height: 800
            catalog: programModel
            settings: scene.settingsStandIn
            win: importWindow
        }
    }

    TestCase {
        name: "NavigationSidebar"
        when: windowShown

        function init() {
            catalog.calls = []
            catalog.filterMode = 0
            catalog.collections = []
            catalog.parents = ({})
            catalog.watchedFolders = []
            catalog.activeCollectionId = ""
            catalog.droppedFontsAdded = 0
            settings.greetingPrefix = ""
            settings.userFirstName = ""
            settings.accountEmail = ""
            settings.enableGoogleFonts = true
            sidebar.width = 270
            sidebar.collapsedCollectionIds = ({})
            sidebar.collectionParentMap = ({})
            sidebar.lastToast = ""
            scene.clock = new Date(2026, 5, 15, 9, 30, 0)
        }

        function test_standInMatchesTheProgram() {
            var helpers = ["record", "callsNamed", "addCollection", "objectName", "objectNameChanged"]
            for (var name in catalog) {
                if (typeof catalog[name] !== "function" || helpers.indexOf(name) >= 0 || /Changed$/.test(name))
                    continue
                verify(typeof programModel[name] === "function", "the program's model has " + name)
            }
            for (var prop in catalog) {
                if (typeof catalog[prop] === "function" || helpers.indexOf(prop) >= 0
                        || ["calls", "parents", "nextId", "droppedFontsAdded"].indexOf(prop) >= 0)
                    continue
                verify(programModel[prop] !== undefined, "the program's model has the property " + prop)
            }
        }

        function test_greetingFollowsTheClock_data() {
            return [
                { tag: "03:59", h: 3, m: 59, text: "Good evening," },
                { tag: "04:00", h: 4, m: 0, text: "Good morning," },
                { tag: "11:59", h: 11, m: 59, text: "Good morning," },
                { tag: "12:00", h: 12, m: 0, text: "Good afternoon," },
                { tag: "16:59", h: 16, m: 59, text: "Good afternoon," },
                { tag: "17:00", h: 17, m: 0, text: "Good evening," },
            ]
        }
        function test_greetingFollowsTheClock(data) {
            scene.clock = new Date(2026, 5, 15, data.h, data.m, 0)
            var label = findChild(sidebar, "sidebarGreeting")
            compare(label.text, data.text + " Creator")
        }

        function test_greetingName_data() {
            return [
                { tag: "own name", first: "Ada", mail: "x@y.z", prefix: "", text: "Good morning, Ada" },
                { tag: "from the address", first: "", mail: "jane.doe@example.com", prefix: "", text: "Good morning, Jane" },
                { tag: "up to an underscore", first: "", mail: "bob_smith@example.com", prefix: "", text: "Good morning, Bob" },
                { tag: "nothing known", first: "", mail: "", prefix: "", text: "Good morning, Creator" },
                { tag: "own prefix", first: "Ada", mail: "", prefix: "Welcome back,", text: "Welcome back, Ada" },
            ]
        }
        function test_greetingName(data) {
            settings.userFirstName = data.first
            settings.accountEmail = data.mail
            settings.greetingPrefix = data.prefix
            compare(findChild(sidebar, "sidebarGreeting").text, data.text)
        }

        function test_countsAreGroupedByThousands_data() {
            return [
                { tag: "seven digits", value: 1234567, text: "1,234,567" },
                { tag: "four digits", value: 1000, text: "1,000" },
                { tag: "three digits", value: 999, text: "999" },
                { tag: "zero", value: 0, text: "0" },
                { tag: "not a number", value: "many", text: "0" },
                { tag: "missing", value: undefined, text: "0" },
            ]
        }
        function test_countsAreGroupedByThousands(data) {
            compare(sidebar.formatCount(data.value), data.text)
        }

        function test_libraryShowsCountsAndClicksSetTheView() {
            catalog.totalCount = 1234567
            catalog.recentTimeFrame = 2
            waitForRendering(sidebar)
            var troves = findChild(sidebar, "libraryRow_0")
            compare(troves.countText, "1,234,567")
            compare(troves.tooltip, "TROVES (1,234,567)")
            var recent = findChild(sidebar, "libraryRow_10")
            compare(recent.label, "Recently Used (7D)")
            compare(recent.tooltip, "Recently Used - This Week (7d) (0)")
            var views = [9, 1, 2, 3, 10, 11, 0]
            for (var i = 0; i < views.length; ++i) {
                var row = findChild(sidebar, "libraryRow_" + views[i])
                mouseClick(row)
                compare(catalog.filterMode, views[i], "a click shows view " + views[i])
                compare(row.active, true)
            }
            catalog.recentTimeFrame = 0
        }

        function test_googleEntryFollowsTheSetting() {
            verify(findChild(sidebar, "libraryRow_3") !== null)
            settings.enableGoogleFonts = false
            tryVerify(function() { return sidebar.libraryEntries.filter(function(e) { return e.view === 3 }).length === 0 },
                      30000, "the Google entry leaves the sidebar")
        }

        // Tab walks the sidebar's rows; the focused row shows the focus ring
        // and Return opens what it names.
        function test_tabWalksTheRowsWithAFocusRing() {
            catalog.createCollection("Brand", "#3b82f6")
            var brand = catalog.collections[0].id
            waitForRendering(sidebar)
            var troves = findChild(sidebar, "libraryRow_0")
            var ring = findChild(troves, "rowFocusRing")
            compare(ring.visible, false)
            troves.forceActiveFocus(Qt.TabFocusReason)
            compare(ring.visible, true)
            verify(Qt.colorEqual(ring.border.color, Theme.borderFocus))
            keyClick(Qt.Key_Tab)
            compare(ring.visible, false, "the ring leaves with the focus")
            var next = troves.Window.activeFocusItem
            verify(next.objectName.indexOf("libraryRow_") === 0, next.objectName)
            compare(findChild(next, "rowFocusRing").visible, true)
            keyClick(Qt.Key_Return)
            compare(catalog.filterMode, Number(next.objectName.split("_")[1]))
            verify(next.active)

            var row = null
            tryVerify(function() {
                row = findChild(sidebar, "collectionRow_" + brand)
                return row !== null && row.visible
            })
            row.forceActiveFocus(Qt.TabFocusReason)
            compare(findChild(row, "rowFocusRing").visible, true)
            keyClick(Qt.Key_Return)
            compare(catalog.activeCollectionId, brand)
        }

        // A collection created in the program's model is in the sidebar at
        // once, the first one too.
        function test_createdCollectionShowsAtOnceWithTheProgramModel() {
            var side = createTemporaryObject(programSidebar, scene)
            var name = "Fresh " + Date.now()
            var before = side.collectionList.length
            verify(side.createCollectionNamed(name))
            tryVerify(function() {
                return side.collectionList.some(function(c) { return c.name === name })
            }, 2000, "the new collection is listed")
            compare(side.collectionList.length, before + 1)
            for (var i = 0; i < side.collectionList.length; ++i) {
                if (side.collectionList[i].name === name)
                    programModel.deleteCollection(side.collectionList[i].id)
            }
        }

        // The "+" of the collections opens the name field, which shows what
        // is typed; Enter creates the collection.
        function test_newCollectionFieldIsShown() {
            mouseClick(findChild(sidebar, "collectionsHeader_add"))
            var popup = findChild(sidebar, "newCollectionPopup")
            tryCompare(popup, "opened", true)
            var field = findChild(popup.contentItem, "newCollectionPopup_field")
            verify(field.height >= 24, "field height " + field.height)
            verify(field.activeFocus)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_Return)
            compare(catalog.callsNamed("createCollection").length, 1)
            tryCompare(popup, "opened", false)
        }

        function test_treeListsSevenLevelsAndRootsOrphans() {
            var list = []
            for (var i = 0; i < 8; ++i)
                list.push({ id: "c" + i, name: "Level " + i, parentId: i === 0 ? "" : "c" + (i - 1), count: i })
            list.push({ id: "orphan", name: "Orphan", parentId: "gone" })
            list.push({ id: "self", name: "Self", parentId: "self" })
            var tree = sidebar.buildCollectionTree(list, {}, {})
            compare(tree.map(function(n) { return n.id }).join(","), "c0,c1,c2,c3,c4,c5,c6,orphan,self")
            compare(tree[6].depth, 6)
            compare(tree[6].hasChildren, true)
            compare(tree[7].depth, 0)

            var folded = sidebar.buildCollectionTree(list, { c2: true }, {})
            compare(folded.map(function(n) { return n.id }).join(","), "c0,c1,c2,orphan,self")
            compare(folded[2].isExpanded, false)

            // A parent the sidebar recorded after a move counts when the
            // entry carries none.
            var moved = sidebar.buildCollectionTree([{ id: "a", name: "A" }, { id: "b", name: "B" }], {}, { b: "a" })
            compare(moved[1].depth, 1)
        }

        function test_foldingAndCreating() {
            catalog.createCollection("Brand", "#3b82f6")
            var brand = catalog.collections[0].id
            verify(sidebar.createSubCollectionNamed(brand, "  Sub  "))
            compare(catalog.callsNamed("createSubCollection")[0][2], "Sub")
            verify(!sidebar.createCollectionNamed("   "))
            compare(sidebar.collectionTree.length, 2)
            waitForRendering(sidebar)
            var row = null
            tryVerify(function() {
                row = findChild(sidebar, "collectionRow_" + brand)
                return row !== null && row.Window.window !== null && row.visible
            })
            mouseDoubleClickSequence(row, 60, row.height / 2)
            compare(sidebar.collectionTree.length, 1, "a double click folds the parent")
            compare(catalog.callsNamed("toggleCollectionExpansion").length, 1)
            waitForRendering(sidebar)
            tryVerify(function() {
                row = findChild(sidebar, "collectionRow_" + brand)
                return row !== null && row.Window.window !== null && row.visible
            })
            catalog.activeCollectionId = ""
            mouseClick(row, 60, row.height / 2)
            compare(catalog.activeCollectionId, brand, "a click shows the collection")
        }

        function test_collectionMovesAndDrops() {
            catalog.createCollection("Brand", "")
            var brand = catalog.collections[0].id
            catalog.createSubCollection(brand, "Sub", "")
            var sub = catalog.collections[1].id
            catalog.createSubCollection(sub, "Deep", "")
            var deep = catalog.collections[2].id

            verify(!sidebar.canDropCollection(brand, deep), "not into its own descendant")
            verify(!sidebar.moveCollection(brand, deep))
            compare(catalog.callsNamed("reparentCollection").length, 0)

            verify(sidebar.moveCollection(deep, ""))
            compare(sidebar.lastToast, "Moved Deep to top level")
            compare(sidebar.collectionParentMap[deep], "")
            verify(sidebar.moveCollection(deep, brand))
            compare(sidebar.lastToast, "Moved Deep into Brand")

            sidebar.lastToast = ""
            compare(sidebar.addDroppedFiles(brand, "Brand", ["file:///a.txt"]), 0)
            compare(sidebar.lastToast, "", "nothing added, nothing said")
            catalog.droppedFontsAdded = 2
            compare(sidebar.addDroppedFiles(brand, "Brand", ["file:///a.ttf", "file:///b.otf"]), 2)
            compare(sidebar.lastToast, "Added 2 fonts to Brand")
        }

        function test_emptySectionsSaySo() {
            var noCollections = findChild(sidebar, "noCollectionsText")
            var noFolders = findChild(sidebar, "noFoldersText")
            compare(noCollections.visible, true)
            compare(noFolders.visible, true)
            catalog.createCollection("Brand", "")
            catalog.watchedFolders = [{ path: "/fonts", name: "fonts", depth: 0, count: 1 }]
            compare(noCollections.visible, false)
            compare(noFolders.visible, false)
        }

        function test_compactForm() {
            catalog.watchedFolders = [
                { path: "/fonts/a", name: "a", depth: 0, count: 3 },
                { path: "/fonts/a/b", name: "b", depth: 1, count: 1 },
                { path: "/fonts/c", name: "c", depth: 0, count: 1234, isOnline: false }
            ]
            sidebar.width = 119
            verify(sidebar.compact)
            compare(findChild(sidebar, "sidebarGreeting").visible, false)
            compare(sidebar.rootFolders.length, 2)
            compare(sidebar.folderTooltip(catalog.watchedFolders[2]), "c (Disconnected / Drive Offline)")
            sidebar.width = 120
            verify(!sidebar.compact)
        }

        function test_dropsWatchFoldersAndOpenTheImport_data() {
            return [
                { tag: "folder and font", urls: ["file:///home/u/My%20Fonts", "file:///home/u/a.ttf"],
                  folders: ["/home/u/My Fonts"], opened: [["fonts", ["/home/u/a.ttf"]]] },
                { tag: "first archive wins over fonts", urls: ["file:///d/a.otf", "file:///d/p.zip", "file:///d/q.zip"],
                  folders: [], opened: [["zip", ["/d/p.zip"]]] },
                { tag: "folders only", urls: ["file:///d/x", "file:///d/y"], folders: ["/d/x", "/d/y"], opened: [] }
            ]
        }

        function test_dropsWatchFoldersAndOpenTheImport(data) {
            catalog.calls = []
            importWindow.opened = []
            compare(sidebar.handleFolderDrop(data.urls), data.folders.length)
            compare(catalog.callsNamed("addWatchedFolder").map(function(c) { return c[1] }), data.folders)
            compare(JSON.stringify(importWindow.opened), JSON.stringify(data.opened))
        }

        // At the smallest window the section holds three rows: a fourth one
        // created is brought into view and a scroll bar says there is more.
        function test_newCollectionBelowTheEdgeIsShown() {
            sidebar.height = 560
            for (var i = 1; i <= 5; ++i)
                catalog.createCollection("Existing " + i, "#3b82f6")
            var view = findChild(sidebar, "collectionView")
            waitForRendering(sidebar)
            verify(view.contentHeight > view.height, view.contentHeight + " in " + view.height)
            compare(findChild(sidebar, "collectionScrollBar").policy, 2 /* ScrollBar.AlwaysOn */)
            view.contentY = 0
            verify(sidebar.createCollectionNamed("Newest"))
            var id = catalog.collections[catalog.collections.length - 1].id
            var row = null
            tryVerify(function() {
                row = findChild(sidebar, "collectionRow_" + id)
                if (row === null || !row.visible)
                    return false
                var top = row.mapToItem(view, 0, 0).y
                return top >= 0 && top + row.height <= view.height + 0.5
            }, 2000)
            sidebar.height = 800
        }

        function test_splitterKeepsBothSections() {
            var sections = findChild(sidebar, "sidebarSections")
            sidebar.tagsHeightRatio = 0.99
            verify(sections.foldersBody >= 40)
            sidebar.tagsHeightRatio = 0.01
            verify(sections.collectionsBody >= 40)
            sidebar.foldersCollapsed = true
            compare(sections.collectionsBody, sections.bodySpace)
            sidebar.foldersCollapsed = false
            sidebar.tagsHeightRatio = 0.5
        }

        function test_textOnCollectionColour() {
            compare(String(sidebar.textColorOn("#ffffff")), String(Theme.textPrimary))
            compare(String(sidebar.textColorOn("#1d4ed8")), "#ffffff")
        }
    }
}
