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

    property var pendingCalls: []

    anchors.fill: parent
    visible: isOpen

    // Opens the view and calls its function `name` with `args`.
    function invoke(name, args) {
        isOpen = true
        deliver(name, args)
    }

    // Calls the view's function once it has loaded, without opening the host
    // (for hosts whose open state follows a controller).
    function deliver(name, args) {
        if (loader.status === Loader.Ready && loader.item) {
            run(name, args)
        } else {
            pendingCalls = pendingCalls.concat([{ name: name, args: args || [] }])
            loader.active = true
        }
    }
    function open() { invoke("open", Array.prototype.slice.call(arguments)) }

    // Reads the loader directly: inside the loader's status handler the
    // `view` binding may not have caught up yet.
    function run(name, args) {
        var target = loader.status === Loader.Ready ? loader.item : null
        if (!target)
            return
        // A view without the function is a mistake: the call throws.
        target[name].apply(target, args || [])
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
                var calls = host.pendingCalls
                host.pendingCalls = []
                host.viewReady()
                for (var i = 0; i < calls.length; ++i)
                    host.run(calls[i].name, calls[i].args)
            } else if (status === Loader.Error) {
                console.warn("[AppWindow] Failed to load view: " + host.source)
                if (host.reloadAttempts > 0) {
                    host.reloadAttempts--
                    active = false
                    active = true
                } else {
                    host.pendingCalls = []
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
