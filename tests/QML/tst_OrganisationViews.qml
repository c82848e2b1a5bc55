import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import "../../QML/Components"
import Kernova.Controllers 1.0 as Program
import Kernova

Item {
    id: scene
    width: 1100
    height: 800

    // The program's own classes, made first: the last object of a class made
    // stands in App, and these only show which members the class has.
    Program.FontCatalogModel { id: programModel }

    OrganisationCatalogStandIn { id: catalog }
    Program.FontLicenseStore { id: licences }

    property var opened: []

    // Where the views' messages go: the main window in the program.
    QtObject {
        id: toastSink
        property var toasts: []
        function showStatusToast(message, icon, colour) { toasts = toasts.concat([message]) }
    }

    Rectangle { id: pill; x: 700; y: 700; width: 120; height: 30 }

    QuickTagPicker { id: tagPicker; catalog: catalog; win: toastSink }
    QuickCollectionPicker { id: collectionPicker; catalog: catalog; win: toastSink }
    // The program's model over the test's own data folder.
    QuickCollectionPicker { id: programPicker; catalog: programModel; win: toastSink }
    FontNotesModal { id: notes; store: licences; win: toastSink }
    FontLicenseNotesModal {
        id: licence
        store: licences
        win: toastSink
        openUrl: function(url) { scene.opened = scene.opened.concat([url]); return true }
    }
    TagManagerModal { id: manager; catalog: catalog }
    CollectionSettingsModal { id: settingsModal; catalog: catalog }
    RightTaxonomySidebar { id: inspector; catalog: catalog; width: 300; height: 700 }

    SignalSpy { id: savedSpy; target: notes; signalName: "notesSaved" }
    SignalSpy { id: managerSpy; target: inspector; signalName: "tagManagerRequested" }

    TestCase {
        name: "OrganisationViews"
        when: windowShown

        function init() {
            catalog.calls = []
            catalog.collections = []
            catalog.parents = ({})
            catalog.userTags = []
            catalog.selectedFontTags = []
            catalog.selectedCount = 3
            catalog.filterMode = 0
            catalog.activeCollectionId = ""
            catalog.isAutoTagging = false
            scene.opened = []
            tagPicker.lastToast = ""
            collectionPicker.lastToast = ""
            savedSpy.clear()
            managerSpy.clear()
            for (var k of ["inter", "/fonts/inter.ttf", "foo", "/x/foo.ttf"])
                licences.deleteRecord(k, "")
        }

        function test_typedTagListAppliesEachNamedTag() {
            catalog.createTag("Retro", "#ea580c")
            catalog.calls = []
            tagPicker.openAt(pill, pill)
            compare(tagPicker.applyTyped("#retro, , ##bold"), 2)
            compare(catalog.callsNamed("assignTagToSelected").map(function(c) { return c[1] }).join(), "retro",
                    "an existing tag in another letter case is assigned")
            var created = catalog.callsNamed("createAndAssignTagToSelected")
            compare(created.length, 1)
            compare(created[0][1], "bold", "leading # signs are stripped")
            compare(tagPicker.lastToast, "Applied 2 tag(s) to selected fonts")
            compare(tagPicker.typedText, "")
            tagPicker.lastToast = ""
            compare(tagPicker.applyTyped(" , # ,"), 0)
            compare(tagPicker.lastToast, "")
            tagPicker.close()
        }

        function test_tagChipsToggle() {
            catalog.createTag("Retro", "")
            catalog.createTag("Bold", "")
            catalog.selectedFontTags = [{ id: "retro", name: "Retro", isPartial: true }]
            catalog.calls = []
            tagPicker.openAt(pill, pill)
            tagPicker.toggleTag(catalog.userTags[0])
            tagPicker.toggleTag(catalog.userTags[1])
            compare(catalog.calls[0][0], "removeTagFromSelected")
            compare(catalog.calls[1][0], "assignTagToSelected")
            verify(tagPicker.x + tagPicker.width <= pill.x, "the picker sits left of the pill")
            // Beside a pill near the bottom, the picker still ends 12 inside the window.
            tryVerify(function() { return tagPicker.height > 100 && tagPicker.y + tagPicker.height <= scene.height - 12 },
                      2000, "the whole picker is in the window")
            tagPicker.close()
            pill.x = 20
            collectionPicker.openAt(pill, pill)
            verify(collectionPicker.x >= pill.x + pill.width, "without room on the left it sits right of the pill")
            collectionPicker.close()
            pill.x = 700
        }

        function test_typedPathCreatesNestedCollections() {
            collectionPicker.openAt(pill, pill)
            verify(collectionPicker.applyPath(" Brand / Sub "))
            var made = catalog.calls.filter(function(c) { return c[0].indexOf("create") === 0 })
            compare(made.length, 2)
            compare(made[0][0], "createCollection")
            compare(made[0][1], "Brand")
            compare(made[1][0], "createSubCollection")
            compare(made[1][1], catalog.collections[0].id)
            compare(made[1][2], "Sub")
            compare(catalog.callsNamed("addSelectedToCollection")[0][1], catalog.collections[1].id)
            compare(collectionPicker.lastToast, "Added 3 fonts to Brand > Sub")

            // The same path in other letters finds what exists.
            catalog.calls = []
            collectionPicker.openAt(pill, pill)
            verify(collectionPicker.applyPath("brand/SUB"))
            compare(catalog.calls.filter(function(c) { return c[0].indexOf("create") === 0 }).length, 0)
            compare(catalog.callsNamed("addSelectedToCollection")[0][1], catalog.collections[1].id)

            // One font is one font.
            catalog.selectedCount = 1
            collectionPicker.openAt(pill, pill)
            verify(collectionPicker.applyPath("Brand/Sub"))
            compare(collectionPicker.lastToast, "Added 1 font to Brand > Sub")
            catalog.selectedCount = 3

            catalog.calls = []
            verify(!collectionPicker.applyPath(" / /  "))
            compare(catalog.calls.length, 0)
        }

        function test_typedPathWithTheProgramModel() {
            function named(name) {
                var list = programModel.collections
                for (var i = 0; i < list.length; ++i)
                    if (list[i].name === name)
                        return list[i]
                return null
            }
            programPicker.openAt(pill, pill)
            verify(programPicker.applyPath("Picker Brand/Picker Sub"))
            var brand = named("Picker Brand")
            var sub = named("Picker Sub")
            verify(brand !== null && sub !== null)
            compare(sub.parentId, brand.id)
            compare(sub.depth, 1)
            compare(programPicker.lastToast, "Added 0 fonts to Picker Brand > Picker Sub")
            // A second time nothing new is made.
            var count = programModel.collections.length
            programPicker.openAt(pill, pill)
            verify(programPicker.applyPath("picker brand / PICKER SUB"))
            compare(programModel.collections.length, count)
            programModel.deleteCollection(brand.id, true)
            verify(named("Picker Sub") === null)
        }

        function test_removeLineOnlyInTheCollectionView() {
            verify(!collectionPicker.showingCollection)
            verify(!collectionPicker.removeFromShown())
            catalog.filterMode = 7
            catalog.activeCollectionId = "col_x"
            verify(collectionPicker.showingCollection)
            collectionPicker.openAt(pill, pill)
            verify(collectionPicker.removeFromShown())
            compare(catalog.callsNamed("removeSelectedFromCollection")[0][1], "col_x")
            compare(collectionPicker.lastToast, "Removed selected fonts from collection")
        }

        function test_noteIsStoredUnderBothKeysAndDeletedFromBoth() {
            notes.openForFont(4, "Inter", "/fonts/Inter.ttf")
            compare(notes.hadNote, false)
            notes.notesText = "  Two seats only. "
            verify(notes.save())
            compare(savedSpy.count, 1)
            compare(notes.lastToast, "Saved notes for Inter")
            compare(licences.getRecord("inter", "").notes, "Two seats only.")
            compare(licences.getRecord("", "/fonts/inter.ttf").notes, "Two seats only.")

            notes.openForFont(4, "Inter", "/fonts/Inter.ttf")
            compare(notes.hadNote, true)
            compare(notes.notesText, "Two seats only.")

            licence.openForFont(4, "Inter", "/fonts/Inter.ttf", "")
            verify(licence.hasRecord)
            verify(licence.resetToDefault())
            verify(licences.getRecord("inter", "") === null)
            verify(licences.getRecord("", "/fonts/inter.ttf") === null)
        }

        function test_clearingANoteKeepsTheLicence() {
            licence.openForFont(1, "Foo", "/x/Foo.ttf", "")
            licence.selectedTier = "Corporate"
            licence.clientField.text = "Acme"
            verify(licence.save())
            notes.openForFont(1, "Foo", "/x/Foo.ttf")
            notes.notesText = "memo"
            notes.save()
            notes.openForFont(1, "Foo", "/x/Foo.ttf")
            verify(notes.clearNote())
            compare(notes.lastToast, "Cleared notes for Foo")
            var record = licences.getRecord("Foo", "")
            compare(record.notes, "")
            compare(record.tier, "Corporate")
            compare(record.clientName, "Acme")
        }

        function test_licenceTierGuess_data() {
            return [
                { tag: "OFL text", text: "This Font Software is licensed under the SIL Open Font License, Version 1.1.", tier: "Open Source" },
                { tag: "demo", text: "Demo font, free for personal use", tier: "Personal" },
                { tag: "nothing known", text: "All rights reserved", tier: "Desktop" },
            ]
        }
        function test_licenceTierGuess(data) {
            licence.openForFont(2, "Foo", "/x/Foo.ttf", data.text)
            compare(licence.hasRecord, false)
            compare(licence.selectedTier, data.tier)
        }

        function test_licenceLinks_data() {
            return [
                { tag: "file address", text: "file:///etc/passwd", opened: "" },
                { tag: "local path", text: "C:\\Licences\\eula.pdf", opened: "" },
                { tag: "script", text: "javascript://alert(1)", opened: "" },
                { tag: "site name", text: "foundry.example", opened: "https://foundry.example" },
                { tag: "web address", text: "https://foundry.example/eula", opened: "https://foundry.example/eula" },
                { tag: "mail", text: "mailto:sales@foundry.example", opened: "mailto:sales@foundry.example" },
            ]
        }
        function test_licenceLinks(data) {
            licence.openForFont(2, "Foo", "/x/Foo.ttf", "")
            licence.lastToast = ""
            compare(licence.openLicenseLink(data.text), data.opened.length > 0)
            compare(scene.opened.join(), data.opened)
            if (data.opened.length === 0)
                verify(licence.lastToast.indexOf("was not opened") >= 0, licence.lastToast)
        }

        function test_tagManagerRenamesOnlyToANonBlankName() {
            catalog.createTag("Retro", "")
            catalog.calls = []
            manager.open()
            manager.startRename("retro")
            verify(!manager.commitRename("retro", "   "))
            compare(manager.editingTagId, "retro")
            verify(manager.commitRename("retro", "  Vintage "))
            compare(catalog.callsNamed("updateTag")[0].slice(1).join("|"), "retro|Vintage|")
            manager.recolour("retro", "#10b981")
            compare(catalog.callsNamed("updateTag")[1].slice(1).join("|"), "retro||#10b981")
            manager.askDelete("retro", "Retro")
            manager.confirmDelete()
            compare(catalog.callsNamed("deleteTag")[0][1], "retro")
            manager.newTagField.text = "  Hand Drawn "
            verify(manager.addTag())
            compare(catalog.callsNamed("createTag")[0][1], "Hand Drawn")
            manager.close()
        }

        function test_autoTagPopupDuringARun() {
            catalog.isAutoTagging = true
            manager.openAutoTag()
            verify(manager.autoTagOpen)
            compare(manager.autoTagStatus, "Analyzing all fonts in library...")
            verify(!manager.startAutoTag(), "a second run cannot start")
            compare(catalog.callsNamed("autoTagLibrary").length, 0)
            catalog.isAutoTagging = false
            catalog.autoTagFinished(12, 340)
            compare(manager.autoTagStatus, "Complete: 12 tags created, 340 fonts tagged.")
            verify(manager.autoTagComplete)

            manager.openAutoTag()
            manager.includeGoogle = false
            verify(manager.startAutoTag())
            compare(catalog.callsNamed("autoTagLibrary")[0][1], false)
            manager.close()
        }

        function test_collectionSettings() {
            settingsModal.openForCollection("col_9", "Brand", "")
            compare(settingsModal.selectedColor, Theme.accentHex)
            settingsModal.nameField.text = "   "
            verify(!settingsModal.save())
            verify(settingsModal.isOpen, "a blank name leaves the dialog open")
            compare(catalog.calls.length, 0)
            settingsModal.selectedColor = "#8b5cf6"
            settingsModal.nameField.text = " Brand Kit "
            verify(settingsModal.save())
            compare(catalog.callsNamed("updateCollection")[0].slice(1).join("|"), "col_9|Brand Kit|#8b5cf6")
            verify(!settingsModal.isOpen)

            settingsModal.openForCollection("col_9", "Brand", "#EF4444")
            compare(findChild(settingsModal, "swatch_#ef4444").chosen, true, "colours compare without case")
            settingsModal.confirmingDelete = true
            settingsModal.cascadeDelete = false
            settingsModal.confirmDelete()
            compare(catalog.callsNamed("deleteCollection")[0].slice(1).join("|"), "col_9|false")
        }

        function test_inspectorPartialChipBecomesComplete() {
            catalog.selectedFontTags = [{ id: "retro", name: "Retro", isPartial: true },
                                        { id: "bold", name: "Bold", isPartial: false }]
            inspector.chipClicked(catalog.selectedFontTags[0])
            inspector.chipClicked(catalog.selectedFontTags[1])
            compare(catalog.callsNamed("assignTagToSelected").map(function(c) { return c[1] }).join(), "retro")
            verify(!inspector.addTagToSelection("  "))
            verify(inspector.addTagToSelection(" Retro Wave "))
            compare(catalog.callsNamed("createAndAssignTagToSelected")[0][1], "Retro Wave")
            inspector.openTagManager(true)
            compare(managerSpy.count, 1)
            compare(managerSpy.signalArguments[0][0], true)
        }
    }
}
