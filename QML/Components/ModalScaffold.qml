import QtQuick

// The frame every modal view of the main window shares: it fills its host,
// fades in and out, tells the host `closed()` once the fade has run (a
// timer, so it never waits on a frame that is not drawn), and answers Escape
// with `answerEscape()`, which closes unless the view gives another answer.
// It holds the pointer too: what lies beneath shows no hover while it is
// shown (the grid's cards hover through mouse areas, and a card lit beneath
// a dimmed view reads as selected).
Item {
    id: scaffold
    property bool isOpen: false
    property int fadeDuration: 160
    signal closed()

    function close() { isOpen = false }
    function answerEscape() { close() }

    anchors.fill: parent
    visible: isOpen || opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: scaffold.fadeDuration } }
    Timer { id: closeTimer; interval: scaffold.fadeDuration; onTriggered: if (!scaffold.isOpen) scaffold.closed() }
    onIsOpenChanged: if (!isOpen) closeTimer.restart()

    HoverHandler { blocking: true }

    Keys.onEscapePressed: answerEscape()
}
