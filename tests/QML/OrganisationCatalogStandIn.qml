import QtQuick

import Kernova.Controllers 1.0 as Program
import Kernova
// The catalogue as the organisation views see it: records every call, and
// keeps collections and tags in plain lists so that creating one shows up in
// `collections` or `userTags` as the program's model does. Every member
// exists on the program's model (the tests check it).
Program.FontCatalogModel {
    property var calls: []
    property int filterMode: 0
    property string activeCollectionId: ""
    property string activeFolderPath: ""
    property int totalCount: 0
    property int systemCount: 0
    property int activeCount: 0
    property int favoriteCount: 0
    property int googleCount: 0
    property int recentCount: 0
    property int mostUsedCount: 0
    property int recentTimeFrame: 0
    property int selectedCount: 0
    property int selectedShownCount: 0
    property bool isRightBarOpen: false
    property bool isAutoTagging: false
    property var collections: []
    property var watchedFolders: []
    property var userTags: []
    property var selectedFontTags: []
    property var activeFilterTags: []
    property var selectedFontSummary: ({})
    // Parent of each collection id, for canReparentCollection.
    property var parents: ({})
    property int nextId: 1
    property int droppedFontsAdded: 0

    function record(entry) { calls = calls.concat([entry]) }
    function callsNamed(name) { return calls.filter(function(c) { return c[0] === name }) }

    function addCollection(id, name, parentId) {
        var depth = 0
        for (var p = parentId; p && p.length > 0; p = parents[p])
            ++depth
        var next = Object.assign({}, parents)
        next[id] = parentId
        parents = next
        collections = collections.concat([{ id: id, name: name, color: "#3b82f6", icon: "folder",
                                            parentId: parentId, depth: depth, hasChildren: false,
                                            isExpanded: true, count: 0 }])
    }
    function createCollection(name, colour) {
        record(["createCollection", name, colour])
        addCollection("col_" + nextId++, name, "")
    }
    function createSubCollection(parentId, name, colour) {
        record(["createSubCollection", parentId, name, colour])
        addCollection("col_" + nextId++, name, parentId)
    }
    function updateCollection(id, name, colour) { record(["updateCollection", id, name, colour]) }
    function deleteCollection(id, cascade) { record(["deleteCollection", id, cascade]) }
    function isCollectionExpanded(id) { return true }
    function toggleCollectionExpansion(id) { record(["toggleCollectionExpansion", id]) }
    function canReparentCollection(id, target) {
        if (id === target)
            return false
        for (var p = target; p && p.length > 0; p = parents[p])
            if (p === id)
                return false
        return true
    }
    function reparentCollection(id, target) {
        record(["reparentCollection", id, target])
        return canReparentCollection(id, target)
    }
    function addDroppedFontsToCollection(id, urls) {
        record(["addDroppedFontsToCollection", id, urls.length])
        return droppedFontsAdded
    }
    function addSelectedToCollection(id) { record(["addSelectedToCollection", id]) }
    function removeSelectedFromCollection(id) { record(["removeSelectedFromCollection", id]) }
    function startDragCollection(id) { record(["startDragCollection", id]) }
    function favoriteCollection(id) { record(["favoriteCollection", id]) }
    function activateCollection(id, on) { record(["activateCollection", id, on]) }

    function createTag(name, colour) {
        record(["createTag", name, colour])
        var id = String(name).toLowerCase()
        userTags = userTags.concat([{ id: id, name: name, color: colour || "#ea580c", fontCount: 0, isActive: false }])
        return id
    }
    function updateTag(id, name, colour) { record(["updateTag", id, name, colour]); return true }
    function deleteTag(id) { record(["deleteTag", id]); return true }
    function assignTagToSelected(id) { record(["assignTagToSelected", id]) }
    function removeTagFromSelected(id) { record(["removeTagFromSelected", id]) }
    function createAndAssignTagToSelected(name, colour) {
        record(["createAndAssignTagToSelected", name, colour])
        createTag(name, colour)
    }
    function toggleFilterTag(id) { record(["toggleFilterTag", id]) }
    function autoTagLibrary(includeGoogle) { record(["autoTagLibrary", includeGoogle]); isAutoTagging = true }

    function activateTroves(on) { record(["activateTroves", on]) }
    function selectTroves() { record(["selectTroves"]) }
    function favoriteTroves() { record(["favoriteTroves"]) }
    function clearRecentHistory() { record(["clearRecentHistory"]) }
    function pickAndAddFolder() { record(["pickAndAddFolder"]) }
    // Sorts by the name alone (the program's model also checks the disk).
    function classifyDroppedUrls(urls) {
        var out = { folders: [], fonts: [], zips: [] }
        for (var i = 0; i < urls.length; ++i) {
            var path = decodeURIComponent(String(urls[i]).replace(/^file:\/\//, ""))
            if (/\.zip$/i.test(path))
                out.zips.push(path)
            else if (/\.(ttf|otf|ttc|woff2?|dfont)$/i.test(path))
                out.fonts.push(path)
            else
                out.folders.push(path)
        }
        return out
    }
    function addWatchedFolder(path) { record(["addWatchedFolder", path]) }
    function removeWatchedFolder(path) { record(["removeWatchedFolder", path]) }
    function toggleFolderExpansion(path) { record(["toggleFolderExpansion", path]) }
}
