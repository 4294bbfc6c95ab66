import QtQuick
import QtQuick.Controls
import Quillmere.Types

// The sheet every full-window editor and report opens in: it slides up over the whole window, or,
// when the caller sets cardOnWideScreen and the window is at least 720 wide, shows as a centred
// card at most 760 wide and the window's height minus 32 high, with 28 rounded corners; a tap
// beside the card closes it.
//
//   FullscreenBottomSheet {
//       id: editorSheet
//       cardOnWideScreen: true
//       sheetContent: Component { TodoEditor { onSaved: (todo) => editorSheet.finish(todo) } }
//       onFinished: (value) => { ... }   // undefined when dismissed
//   }
//   editorSheet.open()
//
// Content lays itself out inside contentPadding(bottom) (device insets plus 20 at the sides, 12
// at the top, `bottom` below; 12 unless given).
Popup {
    id: sheet

    property bool cardOnWideScreen: false
    property Component sheetContent
    // The device insets of the window; a desktop window has none.
    property var deviceInsets: ({ left: 0, top: 0, right: 0, bottom: 0 })
    // False: a tap beside the card and Esc leave the sheet open.
    property bool closable: true
    // True: a tap beside the card leaves the sheet open (a form with unsaved edits); Esc still closes.
    property bool holdOnOutsideTap: false
    // Below 1 the sheet (when not a card) rises only this part of the window's height from the
    // bottom, with rounded top corners and a drag handle; a tap above it closes it.
    property real heightFraction: 1
    // The list that Home, End, Page Up and Page Down scroll while the sheet holds the keyboard
    // (a control inside that takes them keeps them).
    property Item scrollView: null
    readonly property bool isPartial: !isCard && heightFraction < 1

    readonly property bool isCard: SystemUi.sheetIsCard(width, cardOnWideScreen)
    readonly property var insets: SystemUi.landscapeAwareInsets(width, height, deviceInsets)
    readonly property var content: loader.item
    readonly property Item frame: frame

    // The value given to finish(), or undefined when the sheet was dismissed.
    signal finished(var value)

    property var _result
    property bool _hasResult: false

    function contentPadding(bottom) {
        return SystemUi.contentPadding(width, height, deviceInsets, bottom === undefined ? 12 : bottom)
    }
    function finish(value) {
        _result = value
        _hasResult = true
        close()
    }
    function dismiss() {
        if (closable)
            close()
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    background: Item {}
    Overlay.modal: Scrim {}
    Overlay.modeless: Scrim {}

    onAboutToShow: {
        _hasResult = false
        _result = undefined
    }
    onClosed: finished(_hasResult ? _result : undefined)

    enter: Transition {
        NumberAnimation {
            target: slide
            property: "y"
            from: sheet.height
            to: 0
            duration: SystemUi.slideMs
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            target: slide
            property: "y"
            from: 0
            to: sheet.height
            duration: SystemUi.slideMs
            easing.type: Easing.InCubic
        }
    }

    // Children of the popup fill its content item (padding 0).
    Item {
        id: body
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: sheet.dismiss()
        transform: Translate { id: slide }
        ScrollKeys {
            page: body
            view: sheet.scrollView
        }

        // Beside the card: the barrier the user taps to close, as the back action would. Only once
        // the sheet is in, and never on the second click of a double click on whatever opened it:
        // that click lands here while the card still slides in, or once it is in (a slow double
        // click), and must not close it again.
        MouseArea {
            objectName: "sheet-barrier"
            anchors.fill: parent
            enabled: (sheet.isCard || sheet.isPartial) && sheet.opened
            Accessible.name: "关闭"
            onClicked: {
                if (!sheet.holdOnOutsideTap)
                    sheet.dismiss()
            }
            // Taken, a double click's second click emits no clicked.
            onDoubleClicked: {}
        }

        Rectangle {
            id: frame
            objectName: sheet.isCard ? "wide-sheet-card" : "fullscreen-sheet-page"
            readonly property size maxCard: SystemUi.cardMaxSize(parent.width, parent.height)
            width: sheet.isCard ? maxCard.width : parent.width
            height: sheet.isCard ? Math.min(loader.implicitHeight > 0 ? loader.implicitHeight : maxCard.height,
                                            maxCard.height)
                                 : parent.height * Math.min(1, sheet.heightFraction)
            x: (parent.width - width) / 2
            y: sheet.isCard ? (parent.height - height) / 2 : parent.height - height
            radius: sheet.isCard || sheet.isPartial ? SystemUi.cardRadius : 0
            color: AppTheme.sheetBackground
            clip: true

            // Taps on the card stay on the card.
            MouseArea {
                anchors.fill: parent
            }
            // The partial sheet's bottom corners stay square.
            Rectangle {
                visible: sheet.isPartial
                width: parent.width
                height: parent.radius
                anchors.bottom: parent.bottom
                color: parent.color
            }
            Rectangle {
                objectName: "sheet-drag-handle"
                visible: sheet.isPartial
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                width: Metrics.controlMd
                height: 4
                radius: 2
                color: Qt.rgba(AppTheme.mutedInk.r, AppTheme.mutedInk.g, AppTheme.mutedInk.b, 0.5)
            }
            Loader {
                id: loader
                anchors.fill: parent
                anchors.topMargin: sheet.isPartial ? 20 : 0
                sourceComponent: sheet.sheetContent
            }
        }
    }
}
