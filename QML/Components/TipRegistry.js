.pragma library

// The one tooltip on screen: a tooltip that opens closes the one before it,
// so two never overlap.
var shownTip = null

function opened(tip) {
    if (shownTip !== null && shownTip !== tip)
        shownTip.close()
    shownTip = tip
}

function closed(tip) {
    if (shownTip === tip)
        shownTip = null
}
