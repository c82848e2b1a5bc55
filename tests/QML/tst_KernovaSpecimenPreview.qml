import QtQuick
import QtTest
import "../../QML/Components"

Item {
    id: scene
    width: 600
    height: 300

    QtObject {
        id: catalogModel
        property var existing: ["/fonts/Here.ttf"]
        property var retries: []
        signal fontDownloadFailed(int row, string family)
        signal downloadFinished(string family, bool success)
        function fileExists(path) { return existing.indexOf(path) >= 0 }
        function retryDownloadFont(row, family) { retries = retries.concat([row + ":" + family]) }
    }

    Component {
        id: previewComponent
        KernovaSpecimenPreview {
            width: 400
            height: 80
            textColor: "#112233"
        }
    }

    TestCase {
        name: "KernovaSpecimenPreview"
        when: windowShown

        function make(props) {
            var p = createTemporaryObject(previewComponent, scene, props)
            verify(p !== null)
            return p
        }

        function query(source) {
            var q = {}
            var parts = source.split("?")[1].split("&")
            for (var i = 0; i < parts.length; ++i) {
                var kv = parts[i].split("=")
                q[kv[0]] = decodeURIComponent(kv[1])
            }
            return q
        }

        function cleanup() { networkDriver.goOnline() }

        function init() {
            catalogModel.retries = []
        }

        function test_sources_data() {
            return [
                { tag: "file with row, family and style",
                  props: { filePath: "/fonts/Here.ttf", fontIndex: 3, familyName: "Here Sans", subfamilyName: "Bold",
                           previewText: "Hi & bye", targetRenderH: 40 },
                  prefix: "image://fontspecimen/path?path=",
                  expect: { path: "/fonts/Here.ttf", t: "Hi & bye", h: "40", row: "3", fam: "Here Sans",
                            style: "Bold", color: "#112233" } },
                { tag: "default sample upper-cased, height 0 asks 56",
                  props: { filePath: "/fonts/Here.ttf", casing: "uppercase", targetRenderH: 0 },
                  prefix: "image://fontspecimen/path?path=",
                  expect: { t: "SPHINX OF BLACK QUARTZ, JUDGE MY VOW.", h: "56" } },
                { tag: "google row without file",
                  props: { isGoogle: true, isDownloaded: false, fontIndex: 7, familyName: "Far Away" },
                  prefix: "image://fontspecimen/7?t=",
                  expect: { h: "56" }, absent: ["path", "fam", "row"] },
                { tag: "google row known by its file address",
                  props: { isGoogle: true, isDownloaded: false, fontIndex: 4, familyName: "Far Away",
                           filePath: "https://example.org/fonts/FarAway-Regular.ttf" },
                  prefix: "image://fontspecimen/path?path=",
                  expect: { path: "https://example.org/fonts/FarAway-Regular.ttf", row: "4", fam: "Far Away" } },
                { tag: "google family without row",
                  props: { isGoogle: true, familyName: "Far Away", subfamilyName: "Italic" },
                  prefix: "image://fontspecimen/path?fam=",
                  expect: { fam: "Far Away", style: "Italic" } },
                { tag: "axes and wrapping",
                  props: { filePath: "/fonts/Here.ttf", axisQuery: "wght=700,wdth=100", wrapWidth: 320 },
                  prefix: "image://fontspecimen/path?path=",
                  expect: { axes: "wght=700,wdth=100", w: "320" } },
            ]
        }

        function test_sources(data) {
            var p = make(data.props)
            verify(p.targetSource.indexOf(data.prefix) === 0, p.targetSource)
            var q = query(p.targetSource)
            for (var k in data.expect)
                compare(q[k], data.expect[k], k)
            var absent = data.absent || []
            for (var i = 0; i < absent.length; ++i)
                verify(q[absent[i]] === undefined, absent[i])
        }

        function test_nothingToShowLoadsNothing() {
            var p = make({ axisQuery: "wght=700" })
            compare(p.targetSource, "")
            compare(p.sourceA, "")
        }

        function test_lazyDelayWaitsBeforeLoading() {
            var p = make({ filePath: "/fonts/Here.ttf", lazyDelayMs: 50 })
            compare(p.targetSource, "")
            tryVerify(function() { return p.targetSource.length > 0 }, 2000)
        }

        function test_newPicturesLoadBehindTheShownOne() {
            var p = make({ filePath: "/fonts/Here.ttf", previewText: "One" })
            tryCompare(p, "hasLoadedOnce", true)
            compare(p.frontBuffer, 0)
            var first = p.activeSource
            p.textColor = "#445566"
            // The new source goes to the back image; the old one stays shown.
            verify(p.sourceB.indexOf("%23445566") > 0, p.sourceB)
            compare(p.sourceA, first)
            tryCompare(p, "frontBuffer", 1)
            compare(p.activeSource, p.sourceB)
            compare(p.activeImg.opacity, 1)
        }

        function test_anotherFontForgetsTheOldPicture() {
            var p = make({ filePath: "/fonts/Here.ttf", familyName: "Here Sans" })
            tryCompare(p, "hasLoadedOnce", true)
            p.textColor = "#445566"
            tryCompare(p, "frontBuffer", 1)
            p.familyName = "Other Sans"
            p.filePath = "/fonts/Other.ttf"
            compare(p.frontBuffer, 0)
            verify(p.sourceA.indexOf("Other.ttf") > 0, p.sourceA)
            compare(p.sourceB, "")
        }

        // A card whose row moved (rows inserted above it) or whose family is
        // now read from another copy of its file keeps its picture shown
        // until the new one is ready.
        function test_theSameFontKeepsItsPictureWhileTheNewOneLoads_data() {
            return [
                { tag: "row moved", change: { fontIndex: 40 }, expect: "row=40" },
                { tag: "another copy of the file", change: { filePath: "/fonts/copies/Here.ttf" },
                  expect: "copies" },
            ]
        }

        function test_theSameFontKeepsItsPictureWhileTheNewOneLoads(data) {
            var p = make({ filePath: "/fonts/Here.ttf", fontIndex: 3, familyName: "Here Sans",
                           subfamilyName: "Regular" })
            tryCompare(p, "hasLoadedOnce", true)
            var first = p.activeSource
            for (var k in data.change)
                p[k] = data.change[k]
            compare(p.hasLoadedOnce, true)
            compare(p.sourceA, first, "the shown picture stays")
            verify(p.sourceB.indexOf(data.expect) > 0, p.sourceB)
            tryCompare(p, "frontBuffer", 1)
            compare(p.activeSource, p.sourceB)
        }

        function test_missingCharactersAndMissingFiles_data() {
            return [
                { tag: "file lacks the text", file: "/fonts/Here.ttf", text: "Characters not supported in this font" },
                { tag: "file moved", file: "/fonts/Gone.ttf", text: "Font file unavailable" },
            ]
        }

        function test_missingCharactersAndMissingFiles(data) {
            ignoreWarning(/.*Failed to get image from provider.*/)
            var p = make({ filePath: data.file, previewText: "Missing" })
            var label = findChild(p, "missingGlyphText")
            tryCompare(label, "visible", true)
            compare(label.text, data.text)
        }

        function test_googleDownloadStatesAndRetry() {
            ignoreWarning(/.*Failed to get image from provider.*/)
            var p = make({ isGoogle: true, isDownloaded: false, fontIndex: 9, familyName: "Far Away",
                           previewText: "Missing" })
            var label = findChild(p, "downloadStateText")
            tryCompare(label, "text", "Queued for download")
            tryVerify(function() { return label.parent.opacity > 0 }, 2000)
            compare(findChild(p, "missingGlyphText").visible, false)

            catalogModel.fontDownloadFailed(9, "Far Away")
            compare(p.downloadFailed, true)
            compare(label.text, "Preview unavailable")
            var retry = findChild(p, "retryButton")
            verify(retry.visible)

            var before = p.targetSource
            ignoreWarning("[KernovaSpecimenPreview] triggerRetry called for family: Far Away (row=9)")
            ignoreWarning(/.*Failed to get image from provider.*/)
            mouseClick(retry)
            compare(catalogModel.retries, ["9:Far Away"])
            compare(p.retryCount, 1)
            verify(p.targetSource !== before)
            verify(p.targetSource.indexOf("&_r=") > 0, p.targetSource)
            tryVerify(function() {
                return p.activeImg.requested === p.targetSource && p.activeImg.status === Image.Error
            }, 5000)
        }

        // Offline, a preview that could not be fetched says so in plain
        // words, with Retry; when the network answers again it goes back to
        // the plain failure.
        function test_offlineFailureSaysSo() {
            ignoreWarning(/.*Failed to get image from provider.*/)
            var p = make({ isGoogle: true, isDownloaded: false, fontIndex: 9, familyName: "Far Away",
                           previewText: "Missing" })
            var label = findChild(p, "downloadStateText")
            tryCompare(label, "text", "Queued for download")
            tryVerify(function() { return label.parent.opacity > 0 }, 2000)
            networkDriver.goOffline()
            tryCompare(specimenRules, "googleOffline", true)
            compare(label.text, "Queued for download", "nothing failed yet")
            catalogModel.fontDownloadFailed(9, "Far Away")
            compare(label.text, "Offline: no network connection")
            verify(findChild(p, "retryButton").visible)
            networkDriver.goOnline()
            tryCompare(specimenRules, "googleOffline", false)
            compare(label.text, "Preview unavailable")
        }

        // A fetch that ends in an error after "Fetching font..." showed says
        // where the download stands, never a blank card.
        function test_slowFetchThatFailsIsNeverBlank() {
            ignoreWarning(/.*Failed to get image from provider.*/)
            var p = make({ isGoogle: true, isDownloaded: false, fontIndex: 9, familyName: "Far Away",
                           previewText: "Missing" })
            p.showCloudIndicator = true
            p.retryPending = true
            p.updateSource()
            tryCompare(p.activeImg, "status", Image.Error)
            compare(p.showCloudIndicator, false)
            var label = findChild(p, "downloadStateText")
            tryVerify(function() { return label.parent.visible }, 2000)
            catalogModel.fontDownloadFailed(9, "Far Away")
            compare(label.text, "Preview unavailable")
            verify(findChild(p, "retryButton").visible)
        }

        function test_successfulDownloadLoadsAgain() {
            ignoreWarning(/.*Failed to get image from provider.*/)
            var p = make({ isGoogle: true, isDownloaded: false, fontIndex: 9, familyName: "Far Away",
                           previewText: "Missing" })
            tryCompare(p.activeImg, "status", Image.Error)
            p.previewText = "Arrived"
            catalogModel.downloadFinished("far away", true)
            tryCompare(p, "hasLoadedOnce", true)
            compare(p.downloadFailed, false)
        }
    }
}
