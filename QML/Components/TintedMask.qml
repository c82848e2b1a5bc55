import QtQuick

// A mask picture painted in one colour: where the picture is opaque the
// colour shows, elsewhere nothing. Painted on a canvas, so it shows with
// every scene-graph renderer (a shader effect shows only through a
// graphics API).
Canvas {
    id: root

    property url source
    property color color: "black"
    // The picture the canvas holds: let go of when the source changes, so
    // the pictures of earlier edits are not kept.
    property url heldSource

    function holdSource() {
        if (String(heldSource) !== "" && heldSource !== source)
            unloadImage(heldSource)
        heldSource = source
        if (String(source) !== "")
            loadImage(source)
        requestPaint()
    }

    Component.onCompleted: holdSource()
    onSourceChanged: holdSource()
    onColorChanged: requestPaint()
    onImageLoaded: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (String(source) === "" || !isImageLoaded(source) || width <= 0 || height <= 0)
            return
        ctx.drawImage(source, 0, 0, width, height)
        ctx.globalCompositeOperation = "source-in"
        ctx.fillStyle = root.color
        ctx.fillRect(0, 0, width, height)
    }
}
