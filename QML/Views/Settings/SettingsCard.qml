import QtQuick
import "../.."
import Kernova

// A card of the settings tabs: a rounded surface with a thin border, an
// optional bold title and its rows stacked inside 14-pixel margins.
Rectangle {
    id: card
    property string title: ""
    default property alias body: cardBody.data

    width: parent ? parent.width : 900
    height: cardColumn.implicitHeight + 28
    radius: 8
    color: Theme.bgSurface
    border.color: Theme.borderColor

    Column {
        id: cardColumn
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10
        Text {
            textFormat: Text.PlainText
            visible: card.title.length > 0
            text: card.title
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        Column {
            id: cardBody
            width: parent.width
            spacing: 8
        }
    }
}
