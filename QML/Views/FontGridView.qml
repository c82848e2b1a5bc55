import QtQuick
import ".."

// The catalogue's rows as a plain list of family names until the grid view
// itself lands. Keeps the members the main window calls.
ViewPlaceholder {
    id: gridView
    viewName: "FontGridView"
    modal: false
    focus: true
    property real currentFontSize: 48
    property int lastSelectedRow: -1
    // A list model: the shell's catalogue, not a stand-in without rows.
    readonly property bool hasModel: typeof catalogModel !== "undefined" && catalogModel !== null
                                     && typeof catalogModel.rowCount === "function"
    readonly property alias familyList: familyList
    signal viewFamilyDetailsRequested(int row)
    signal systemUninstallRequested(int row, string family)
    function syncSelectedFontsToCompare() {}
    function toggleFavoriteShortcut() { show("toggleFavoriteShortcut", arguments) }
    function toggleActivationShortcut() { show("toggleActivationShortcut", arguments) }
    function handleEscapeShortcut() { show("handleEscapeShortcut", arguments) }
    function navigateUp() { show("navigateUp", arguments) }
    function navigateDown() { show("navigateDown", arguments) }
    function navigateLeft() { show("navigateLeft", arguments) }
    function navigateRight() { show("navigateRight", arguments) }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        visible: familyList.count > 0
        radius: Theme.radiusLg
        color: Theme.bgBase

        ListView {
            id: familyList
            objectName: "familyList"
            anchors.fill: parent
            anchors.margins: 12
            clip: true
            model: gridView.hasModel ? catalogModel : null
            spacing: 2
            delegate: Text {
                width: ListView.view ? ListView.view.width : 0
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: model.family !== undefined ? model.family : ""
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 15
                color: Theme.textPrimary
            }
        }
    }
}
