import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views/Settings"
import Kernova.Controllers 1.0 as Program
import Kernova

// The About & Legal tab: which notices it shows, its placeholder, and that
// the built-in notices list what this build links and nothing it does not.
Item {
    id: scene
    width: 1100
    height: 1000

    Program.FontSettingsController { id: settingsCtrl }

    QtObject {
        id: fakeModal
        property string thirdPartyNoticesText: ""
        property int licenseOpens: 0
        function openLicensesFolder() { licenseOpens += 1 }
    }

    SettingsTabAbout { id: about; width: 900; modalRoot: fakeModal }

    TestCase {
        name: "SettingsTabAbout"
        when: windowShown

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children !== undefined ? item.children : []
            for (var i = 0; i < kids.length; ++i) {
                var found = findByName(kids[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item)
                return findByName(item.contentItem, name)
            return null
        }
        function cleanup() {
            fakeModal.thirdPartyNoticesText = ""
        }

        // The logo loads from the program's resources, in the colour of the
        // surface it sits on, at the logo's proportions.
        function test_logoFollowsTheSurface_data() {
            return [
                { tag: "light", preset: "light", file: "Kernova.svg" },
                { tag: "dark", preset: "dark", file: "Kernova_white.svg" }
            ]
        }
        function test_logoFollowsTheSurface(data) {
            Theme.setPreset(data.preset)
            var logo = findByName(about, "productLogo")
            verify(String(logo.source).endsWith("/Assets/Icons/" + data.file), String(logo.source))
            tryCompare(logo, "status", Image.Ready)
            compare(logo.height, 32)
            compare(logo.width, 121)
            compare(logo.sourceSize.width, 596)
            Theme.setPreset("light")
        }

        function test_noticesSource_data() {
            return [
                { tag: "built-in", window: "", builtIn: "BUILT", shown: "BUILT" },
                { tag: "window first", window: "WINDOW", builtIn: "BUILT", shown: "WINDOW" },
                { tag: "window only", window: "WINDOW", builtIn: "", shown: "WINDOW" },
                { tag: "both empty", window: "", builtIn: "", shown: "Loading third-party notices..." }
            ]
        }
        function test_noticesSource(data) {
            var saved = about.builtInNotices
            fakeModal.thirdPartyNoticesText = data.window
            about.builtInNotices = data.builtIn
            compare(findByName(about, "noticesText").text, data.shown)
            about.builtInNotices = saved
        }

        function test_builtInNoticesListTheLinkedComponentsOnly() {
            var text = about.builtInNotices
            var rule = new Array(81).join("=")
            compare(text.indexOf(rule), 0)
            var linked = ["Qt 6 Framework", "The FreeType Project", "libpng", "HarfBuzz", "FriBidi", "Fontconfig",
                          "SQLite", "SQLiteCpp", "nlohmann-json", "zlib", "Brotli", "libarchive", "OpenSSL",
                          "Plus Jakarta Sans", "Material Design Icons"]
            for (var i = 0; i < linked.length; ++i)
                verify(text.indexOf(linked[i]) >= 0, linked[i])
            var absent = ["ncnn", "glslang", "Skia", "DirectX", "stb_image", "sqlite_modern_cpp"]
            for (var j = 0; j < absent.length; ++j)
                verify(text.indexOf(absent[j]) < 0, absent[j])
        }

        function test_footerLinksAreHttpsAndLicensesOpenThroughTheWindow() {
            for (var i = 0; i < about.footerLinks.length; ++i)
                verify(about.footerLinks[i].url.indexOf("https://") === 0, about.footerLinks[i].url)
            findByName(about, "openLicensesButton").clicked()
            compare(fakeModal.licenseOpens, 1)
        }
    }
}
