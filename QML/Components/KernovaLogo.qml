import QtQuick
import QtQuick.Shapes
import ".."
import Kernova

// The product mark: a rounded accent tile with a "K" opening, drawn on a
// 19 x 19 grid and scaled to the item.
Item {
    id: logo
    implicitWidth: 19
    implicitHeight: 19

    property color markColor: Theme.colorAccent
    Behavior on markColor { ColorAnimation { duration: 150 } }

    Shape {
        anchors.fill: parent
        antialiasing: true
        layer.enabled: false
        transform: Scale { xScale: logo.width / 19; yScale: logo.height / 19 }

        ShapePath {
            strokeWidth: -1
            fillColor: logo.markColor
            startX: 4.5; startY: 0
            PathLine { x: 14.5; y: 0 }
            PathArc { x: 19; y: 4.5; radiusX: 4.5; radiusY: 4.5 }
            PathLine { x: 19; y: 14.5 }
            PathArc { x: 14.5; y: 19; radiusX: 4.5; radiusY: 4.5 }
            PathLine { x: 4.5; y: 19 }
            PathArc { x: 0; y: 14.5; radiusX: 4.5; radiusY: 4.5 }
            PathLine { x: 0; y: 4.5 }
            PathArc { x: 4.5; y: 0; radiusX: 4.5; radiusY: 4.5 }
        }
        ShapePath {
            strokeWidth: -1
            fillColor: Theme.colorWhite
            startX: 5.5; startY: 4.5
            PathLine { x: 8; y: 4.5 }
            PathLine { x: 8; y: 8.6 }
            PathLine { x: 11.6; y: 4.5 }
            PathLine { x: 14.6; y: 4.5 }
            PathLine { x: 10.4; y: 9.2 }
            PathLine { x: 14.8; y: 14.5 }
            PathLine { x: 11.7; y: 14.5 }
            PathLine { x: 8; y: 10 }
            PathLine { x: 8; y: 14.5 }
            PathLine { x: 5.5; y: 14.5 }
            PathLine { x: 5.5; y: 4.5 }
        }
    }
}
