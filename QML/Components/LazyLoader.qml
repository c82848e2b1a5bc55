import QtQuick

// Makes its component's item only while active and sizes itself as a Loader
// does. It creates the item with the component's own createObject: Qt 6.4's
// Loader refuses a component that keeps the context it is written in (a
// file with `pragma ComponentBehavior: Bound`) whenever that file is used as
// a type in another one.
Item {
    id: lazy
    property bool active: true
    property Component sourceComponent: null
    // A Loader given a size passes it to its item; without one it takes the
    // item's. Set these where the loader's width or height is laid out.
    property bool itemTakesWidth: false
    property bool itemTakesHeight: false
    // The object made (an item, or a popup), or null while inactive.
    readonly property QtObject item: made

    property QtObject made: null
    property bool completed: false
    // The same object read for its size, which a plain object lacks.
    readonly property var shape: made
    implicitWidth: made && !itemTakesWidth ? shape.width : 0
    implicitHeight: made && !itemTakesHeight ? shape.height : 0

    function drop() {
        if (!made)
            return
        var old = made
        made = null
        old.visible = false
        old.parent = null
        old.destroy()
    }
    function refresh() {
        if (!completed)
            return
        if (!active || !sourceComponent) {
            drop()
            return
        }
        if (made)
            return
        var sizes = {}
        if (itemTakesWidth)
            sizes.width = Qt.binding(function() { return lazy.width })
        if (itemTakesHeight)
            sizes.height = Qt.binding(function() { return lazy.height })
        made = sourceComponent.createObject(lazy, sizes)
    }
    onActiveChanged: refresh()
    onSourceComponentChanged: {
        drop()
        refresh()
    }
    Component.onCompleted: {
        completed = true
        refresh()
    }
}
