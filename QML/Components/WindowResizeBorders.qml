pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window

// The edges and corners of a frameless window that resize it through the
// window system while it is neither maximised nor full screen.
Item {
    id: borders
    required property Window hostWindow

    enabled: borders.hostWindow !== null && borders.hostWindow.visibility !== Window.Maximized
             && borders.hostWindow.visibility !== Window.FullScreen
    visible: enabled

    ResizeArea { edges: Qt.TopEdge; x: 8; y: 0; width: parent.width - 8 - 140; height: 5; cursorShape: Qt.SizeVerCursor }
    ResizeArea { edges: Qt.BottomEdge; x: 8; y: parent.height - 5; width: parent.width - 16; height: 5; cursorShape: Qt.SizeVerCursor }
    ResizeArea { edges: Qt.LeftEdge; x: 0; y: 8; width: 5; height: parent.height - 16; cursorShape: Qt.SizeHorCursor }
    ResizeArea { edges: Qt.RightEdge; x: parent.width - 5; y: 42; width: 5; height: parent.height - 42 - 8; cursorShape: Qt.SizeHorCursor }
    ResizeArea { edges: Qt.TopEdge | Qt.LeftEdge; x: 0; y: 0; width: 8; height: 8; cursorShape: Qt.SizeFDiagCursor }
    ResizeArea { edges: Qt.BottomEdge | Qt.LeftEdge; x: 0; y: parent.height - 8; width: 8; height: 8; cursorShape: Qt.SizeBDiagCursor }
    ResizeArea { edges: Qt.BottomEdge | Qt.RightEdge; x: parent.width - 8; y: parent.height - 8; width: 8; height: 8; cursorShape: Qt.SizeFDiagCursor }

    component ResizeArea: MouseArea {
        property int edges: 0
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: borders.hostWindow.startSystemResize(edges)
    }
}
