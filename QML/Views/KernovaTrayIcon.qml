import QtQuick
import Qt.labs.platform as Platform

// The program's icon in the desktop's tray, shown for the whole run wherever
// the desktop has a tray, with its menu to open or leave the program. A click
// or double click on the icon asks for the window.
Platform.SystemTrayIcon {
    id: tray
    signal openRequested()
    signal exitRequested()
    signal clicked()

    visible: available
    icon.source: "qrc:/Assets/app.ico"
    tooltip: "Kernova Font Manager"
    menu: Platform.Menu {
        Platform.MenuItem {
            text: "Open Kernova"
            onTriggered: tray.openRequested()
        }
        Platform.MenuSeparator {}
        Platform.MenuItem {
            text: "Exit Kernova"
            onTriggered: tray.exitRequested()
        }
    }
    onActivated: function(reason) {
        if (reason === Platform.SystemTrayIcon.Trigger || reason === Platform.SystemTrayIcon.DoubleClick)
            tray.clicked()
    }
}
