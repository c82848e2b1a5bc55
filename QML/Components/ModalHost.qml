import QtQuick

// Hosts one modal view of the main window: fills the window at its own
// stacking order, loads the view on first use and keeps calls made before
// the view was ready until it is.
Item {
    id: host
    property url source
    property bool isOpen: false
    property bool unloadOnClose: false
    property bool asynchronous: false
    property bool reloadOnError: false
    property int reloadAttempts: reloadOnError ? 1 : 0
    readonly property var view: loader.status === Loader.Ready ? loader.item : null
    readonly property bool loaded: view !== null
    signal viewReady()

    property var pendingUses: []

    anchors.fill: parent
    visible: isOpen

    // Opens the view and hands it to `use` (a function of the view that
    // calls its members directly) once it has loaded.
    function show(use) {
        isOpen = true
        whenReady(use)
    }

    // Hands the view to `use` once it has loaded, without opening the host
    // (for hosts whose open state follows a controller).
    function whenReady(use) {
        if (loader.status === Loader.Ready && loader.item) {
            run(use)
        } else {
            pendingUses = pendingUses.concat([use])
            loader.active = true
        }
    }
    // Loads the view without opening it or calling anything on it.
    function preload() { whenReady(function(view) {}) }

    // Reads the loader directly: inside the loader's status handler the
    // `view` binding may not have caught up yet.
    function run(use) {
        var target = loader.status === Loader.Ready ? loader.item : null
        if (!target)
            return
        use(target)
        target.forceActiveFocus()
    }

    function close() {
        if (!isOpen)
            return
        if (view)
            view.close()
        else
            finishClose()
    }

    function finishClose() {
        isOpen = false
        if (unloadOnClose)
            loader.active = false
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        asynchronous: host.asynchronous
        source: host.source
        onStatusChanged: {
            if (status === Loader.Ready) {
                var uses = host.pendingUses
                host.pendingUses = []
                host.viewReady()
                for (var i = 0; i < uses.length; ++i)
                    host.run(uses[i])
            } else if (status === Loader.Error) {
                console.warn("[AppWindow] Failed to load view: " + host.source)
                if (host.reloadAttempts > 0) {
                    host.reloadAttempts--
                    active = false
                    active = true
                } else {
                    host.pendingUses = []
                    host.isOpen = false
                    active = false
                }
            }
        }
    }

    Connections {
        target: host.view
        ignoreUnknownSignals: true
        function onClosed() { host.finishClose() }
    }
}
