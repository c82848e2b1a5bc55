import QtQuick

// A delegate reading an id of its document without the document declaring
// its components bound: the linter must refuse it and point at the name.
Item {
    id: page
    property int rowHeight: 20
    ListView {
        model: 3
        delegate: Rectangle {
            width: 10
            height: page.rowHeight
        }
    }
}
