import QtQuick

// Makes its component's item only while active and sizes itself as a Loader
// does. It creates the item with the component's own createObject: Qt 6.4's
// Loader refuses a component that keeps the context it is written in (a
// file with `pragma ComponentBehavior: Bound`) whenever that file is used as
// a type in another one. A grid makes these by the dozen per card, most never
// active, so an inactive one holds no binding of its own.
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

    function drop() {
        if (!made)
            return
        var old = made
        made = null
        implicitWidth = 0
        implicitHeight = 0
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
        var shape = sourceComponent.createObject(lazy, sizes)
        if (shape && !itemTakesWidth)
            implicitWidth = Qt.binding(function() { return shape.width })
        if (shape && !itemTakesHeight)
            implicitHeight = Qt.binding(function() { return shape.height })
        made = shape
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
