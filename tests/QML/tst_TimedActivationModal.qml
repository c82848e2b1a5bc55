import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import "../../QML/Components"
import Kernova

Item {
    id: scene
    width: 1000
    height: 760

    // The catalogue as the dialog sees it: records the calls; the family
    // "Beta" sits at `betaRow`.
    QtObject {
        id: catalog
        property var calls: []
        property int betaRow: 3
        function findFontByFamily(name) { return name === "Beta" ? betaRow : -1 }
        function activateTimed(row, mode, seconds) { calls = calls.concat([["timed", row, mode, seconds]]) }
        function activateTimedUntil(row, epoch) { calls = calls.concat([["until", row, epoch]]) }
    }

    property var fixedNow: new Date(2026, 5, 15, 22, 10, 0)

    TimedActivationModal {
        id: modal
        catalog: catalog
        now: function() { return new Date(scene.fixedNow.getTime()) }
    }

    KernovaActivationCircle { id: circle; x: 20; y: 20 }

    SignalSpy { id: closedSpy; target: modal; signalName: "closed" }
    SignalSpy { id: toggledSpy; target: circle; signalName: "toggled" }
    SignalSpy { id: rightSpy; target: circle; signalName: "rightClicked" }

    TestCase {
        name: "TimedActivationModal"
        when: windowShown

        function init() {
            catalog.calls = []
            catalog.betaRow = 3
            scene.fixedNow = new Date(2026, 5, 15, 22, 10, 0)
            closedSpy.clear()
            modal.isOpen = false
        }

        function test_openedLateDefaultsToTomorrowEvening() {
            modal.openForFont(3, "Beta", "/fonts/Beta.ttf")
            compare(modal.isOpen, true)
            compare(modal.dateChoice, 1)
            compare(modal.exactHour, 6)
            compare(modal.exactIsPm, true)
            compare(modal.exactMinute, 0)
            compare(modal.exactBannerText, "Font will automatically deactivate on Tomorrow at 06:00 PM.")
        }

        function test_openingDefaultsFollowTheClock_data() {
            return [
                { tag: "morning", hour: 9, dateChoice: 0, exactHour: 11, pm: false },
                { tag: "ten", hour: 10, dateChoice: 0, exactHour: 12, pm: true },
                { tag: "afternoon", hour: 15, dateChoice: 0, exactHour: 5, pm: true },
                { tag: "late", hour: 23, dateChoice: 1, exactHour: 1, pm: false },
            ]
        }
        function test_openingDefaultsFollowTheClock(data) {
            scene.fixedNow = new Date(2026, 5, 15, data.hour, 30, 0)
            modal.openForFont(3, "Beta", "")
            compare(modal.dateChoice, data.dateChoice)
            compare(modal.exactHour, data.exactHour)
            compare(modal.exactIsPm, data.pm)
        }

        function test_customDurationOfNothingSendsHalfAnHour() {
            scene.fixedNow = new Date(2026, 5, 15, 13, 45, 0)
            modal.openForFont(3, "Beta", "")
            modal.activeTab = 1
            modal.hoursDown()
            modal.minutesDown()
            modal.minutesDown()
            compare(modal.customHours, 0)
            compare(modal.customMinutes, 0)
            compare(modal.customBannerText, "Font will deactivate automatically in 30 minutes (at 2:15 PM).")
            modal.applyCustomDuration()
            compare(catalog.calls, [["timed", 3, "custom", 1800]])
            compare(modal.isOpen, false)
            compare(closedSpy.count, 1)
        }

        function test_steppers_data() {
            return [
                { tag: "minutes + at 45 carries an hour past 72", hours: 72, minutes: 45, step: "minutesUp", h: 73, m: 0 },
                { tag: "hours + stops at 72", hours: 72, minutes: 0, step: "hoursUp", h: 72, m: 0 },
                { tag: "minutes - below 15 gives 0", hours: 1, minutes: 10, step: "minutesDown", h: 1, m: 0 },
            ]
        }
        function test_steppers(data) {
            modal.openForFont(3, "Beta", "")
            modal.customHours = data.hours
            modal.customMinutes = data.minutes
            modal[data.step]()
            compare(modal.customHours, data.h)
            compare(modal.customMinutes, data.m)
        }

        // Typed digits take effect as typed; a number beyond the range is
        // not taken, so the value before it stays and Return shows it.
        function test_typedDurations_data() {
            return [
                { tag: "05 minutes", field: "customMinutes", keys: [Qt.Key_0, Qt.Key_5], h: 1, m: 5, seconds: 3900 },
                { tag: "minutes refuse 99", field: "customMinutes", keys: [Qt.Key_9, Qt.Key_9], h: 1, m: 9, seconds: 4140 },
                { tag: "12 hours", field: "customHours", keys: [Qt.Key_1, Qt.Key_2], h: 12, m: 30, seconds: 45000 },
                { tag: "hours refuse 80", field: "customHours", keys: [Qt.Key_8, Qt.Key_0], h: 8, m: 30, seconds: 30600 },
                { tag: "letters are refused", field: "customHours", keys: [Qt.Key_A, Qt.Key_3], h: 3, m: 30, seconds: 12600 },
            ]
        }
        function test_typedDurations(data) {
            modal.openForFont(3, "Beta", "")
            modal.activeTab = 1
            tryVerify(function() { return modal.opacity === 1 }, 1000)
            var input = findChild(modal, data.field + "Input")
            verify(input)
            mouseClick(input)
            verify(input.activeFocus)
            input.selectAll()
            for (var i = 0; i < data.keys.length; ++i)
                keyClick(data.keys[i])
            compare(modal.customHours, data.h)
            compare(modal.customMinutes, data.m)
            keyClick(Qt.Key_Return)
            compare(input.text, modal.twoDigits(data.field === "customHours" ? data.h : data.m))
            modal.applyCustomDuration()
            compare(catalog.calls, [["timed", 3, "custom", data.seconds]])
        }

        function test_bannerWording() {
            scene.fixedNow = new Date(2026, 5, 15, 23, 50, 0)
            modal.openForFont(3, "Beta", "")
            modal.customHours = 2
            modal.customMinutes = 15
            compare(modal.customBannerText, "Font will deactivate automatically in 2 hours 15 minutes (at 2:05 AM).")
            modal.customHours = 1
            modal.customMinutes = 0
            compare(modal.customBannerText, "Font will deactivate automatically in 1 hour (at 12:50 AM).")
        }

        // The exact time is taken on the chosen day; one already past moves
        // to the next day.
        function test_exactTime_data() {
            return [
                { tag: "9 AM today chosen at 10:00 moves to tomorrow", hour: 9, pm: false, day: 0, expect: new Date(2026, 5, 16, 9, 0, 0) },
                { tag: "12 AM tomorrow is midnight", hour: 12, pm: false, day: 1, expect: new Date(2026, 5, 16, 0, 0, 0) },
                { tag: "12 PM today is noon", hour: 12, pm: true, day: 0, expect: new Date(2026, 5, 15, 12, 0, 0) },
            ]
        }
        function test_exactTime(data) {
            scene.fixedNow = new Date(2026, 5, 15, 10, 0, 0)
            modal.openForFont(3, "Beta", "")
            modal.exactHour = data.hour
            modal.exactIsPm = data.pm
            modal.exactMinute = 0
            modal.dateChoice = data.day
            modal.applyExactDateTime()
            compare(catalog.calls, [["until", 3, Math.floor(data.expect.getTime() / 1000)]])
        }

        // The dialog goes with the family it was opened for, wherever its row is now.
        function test_keepsTheFamilyItWasOpenedFor() {
            modal.openForFont(3, "Beta", "")
            catalog.betaRow = 8
            modal.applyPreset("2h", 7200)
            compare(catalog.calls, [["timed", 8, "2h", 7200]])
        }

        function test_presetWithoutRowOnlyCloses() {
            modal.openForFont(-1, "", "")
            modal.applyPreset("1h", 3600)
            compare(catalog.calls, [])
            compare(modal.isOpen, false)
            compare(closedSpy.count, 1)
        }

        function test_presetTileClickActivates() {
            modal.openForFont(3, "Beta", "")
            var tile = findChild(modal, "preset_30m")
            verify(tile)
            tryVerify(function() { return modal.opacity === 1 }, 1000)
            mouseClick(tile)
            compare(catalog.calls, [["timed", 3, "30m", 1800]])
        }

        function test_circleClicks() {
            circle.isBusy = false
            circle.checked = false
            toggledSpy.clear()
            rightSpy.clear()
            mouseClick(circle)
            compare(circle.checked, true)
            compare(toggledSpy.count, 1)
            compare(toggledSpy.signalArguments[0][0], true)
            compare(circle.tooltipText, "Deactivate Font (Right-click for timer)")
            mouseClick(circle, circle.width / 2, circle.height / 2, Qt.RightButton)
            compare(rightSpy.count, 1)

            circle.isBusy = true
            mouseClick(circle)
            compare(toggledSpy.count, 1)
            compare(circle.checked, true)
            compare(circle.tooltipText, "Processing...")
            compare(findChild(circle, "spinner").visible, true)
            compare(findChild(circle, "checkMark").visible, false)
            circle.isBusy = false
        }
    }
}
