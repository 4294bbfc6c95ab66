pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// One todo as a row of the list page: importance colour, completion button with its short
// animation, title, meta line (list, the supervisor's stage, subtasks, update time), optional
// subtask rows, the "new" tab and a menu button. It changes nothing itself: every action leaves
// as a signal the page carries out. The rules of what shows (texts, heights, colour, menu entries)
// come from the page's TodoDetailListModel.
Item {
    id: card

    property string todoId
    property string title
    property bool completed: false
    property bool dimmed: false
    property int mainRowHeight: 68
    property string metaListName
    property string metaStage
    property string metaTail
    property bool isTobbinTask: false
    property bool hasReminder: false
    property var subtasks: []  // undefined on a group header's row, which has none
    property bool expandSubtasks: false
    property bool showNewBadge: false
    property int newBadgeRemainingMs: 0
    property var cardColor: undefined
    // Ink, muted ink and the completion ring made to read on the card's own colour (a todo's
    // importance shade can be far from the palette's surfaces, dark ones in Night).
    readonly property color surfaceColor: cardColor !== undefined && cardColor !== null ? cardColor : AppTheme.cardColor
    readonly property color titleInk: AppTheme.readableOn(AppTheme.ink, surfaceColor, 4.5)
    readonly property color metaInk: AppTheme.readableOn(AppTheme.mutedInk, surfaceColor, 4.5)
    readonly property color ringInk: AppTheme.readableOn(AppTheme.accentSoft, surfaceColor, 3)
    property bool showMenu: true
    property string tobbinName
    // An item shown before the menu button (the queue's worker tag); the card takes it in.
    property Item workerTag: null
    // A lifted card follows the pointer: no appear animation, no gate.
    property bool lifted: false
    // Larger text makes the card taller (the model's heights follow the text scale) and its icons
    // larger by half as much, within the buttons' own size; smaller text keeps them as they are.
    readonly property real textScale: Math.max(1, AppTheme.fontScale)
    readonly property real iconScale: Metrics.iconScale
    readonly property int alarmSize: Math.round(Metrics.iconXs * iconScale)

    signal tapped
    signal toggleRequested
    signal subtaskToggleRequested(string subtaskId)
    signal menuRequested(Item anchor)
    signal reportRequested
    signal interacted
    // Press and hold, then moves (pointer y in the card) and the release.
    signal liftRequested(real pointerY)
    signal liftMoved(real pointerY)
    signal liftEnded

    readonly property bool completing: _completeRun !== null && _completeRun.running
    // The completion animation's phases, 0 to 1.
    property real completeProgress: 0
    readonly property real fillProgress: completed ? 1 : _phase(0, 0.35, Easing.OutCubic)
    readonly property real checkProgress: completed ? 1 : _phase(0.3, 0.7, Easing.InOutCubic)
    readonly property real popScale: completed ? 1 : _pop(1.35)
    readonly property real cardPop: _pop(1.04)

    property bool appearPending: false
    property real appearProgress: 1
    property bool badgeExpired: false

    function _phase(from: real, to: real, curve: int): real {
        const t = Math.max(0, Math.min(1, (completeProgress - from) / (to - from)))
        return t <= 0 ? 0 : t >= 1 ? 1 : _ease(t, curve)
    }
    function _ease(t: real, curve: int): real {
        if (curve === Easing.OutCubic)
            return 1 - Math.pow(1 - t, 3)
        return t < 0.5 ? 4 * t * t * t : 1 - Math.pow(-2 * t + 2, 3) / 2
    }
    // Up to `peak` over the first 40 % and back over the rest, eased out as a whole.
    function _pop(peak: real): real {
        const t = 1 - Math.pow(1 - completeProgress, 2)
        return t < 0.4 ? 1 + (peak - 1) * (t / 0.4) : peak - (peak - 1) * ((t - 0.4) / 0.6)
    }
    // An open todo completes 400 ms after the first tap; taps meanwhile do nothing. A completed
    // one reopens at once.
    function handleCompleteTap() {
        if (card.completed) {
            card.toggleRequested()
            return
        }
        if (card.completing)
            return
        if (!card._completeRun)
            card._completeRun = Qt.createComponent("qrc:/Quillmere/Todos/Lists/TodoCardCompleteRun.qml")
                                    .createObject(card, { card: card }) as NumberAnimation
        card._completeRun.start()
    }
    // A theme font struck through on a done todo or subtask, with all the theme's faces.
    function struck(base: font, strike: bool): font {
        const f = Fonts.fixed(base.pixelSize, base.weight)
        f.strikeout = strike
        return f
    }
    function startAppear() {
        if (!appearPending)
            return
        appearPending = false
        card._appearRun?.start()
    }

    implicitHeight: Math.round(72 * textScale)
    opacity: appearProgress * (dimmed ? 0.72 : 1)

    // The completion and appear animations, built when they first run: most cards run neither.
    property NumberAnimation _completeRun: null
    property NumberAnimation _appearRun: null
    // A todo that waits to appear plays its appear animation when the gate lets it.
    function beginAppear() {
        if (lifted || !TodoAppearGate.isAwaitingAppear(todoId))
            return
        appearPending = true
        appearProgress = 0
        if (!_appearRun)
            _appearRun = Qt.createComponent("qrc:/Quillmere/Todos/Lists/TodoCardAppearRun.qml")
                             .createObject(card, { card: card }) as NumberAnimation
        if (TodoAppearGate.shouldPlay(todoId))
            startAppear()
    }
    // An appear that started counts as done when the card goes before it ends.
    function endAppear() {
        endAppearOf(todoId)
    }
    function endAppearOf(shown: string) {
        _appearRun?.stop()
        if (!lifted && !appearPending && TodoAppearGate.isAwaitingAppear(shown))
            TodoAppearGate.markCompleted(shown)
        appearPending = false
        appearProgress = 1
    }
    Component.onCompleted: beginAppear()
    Component.onDestruction: endAppear()

    // A list view that reuses its rows moves a card from one todo to another: leaveTodo() as the
    // view takes the card away, showTodo() once it holds its next todo. Nothing of the former todo
    // stays: a completion under way stops and leaves that todo open, as when the card is destroyed,
    // and so do its appear and a lift.
    function leaveTodo() {
        leaveTodoOf(todoId)
    }
    function leaveTodoOf(shown: string) {
        _completeRun?.stop()
        completeProgress = 0
        endAppearOf(shown)
        area.lifting = false
        area.preventStealing = false
    }
    function showTodo() {
        badgeExpired = false
        beginAppear()
    }
    // A view may also hand the card another todo in place (a search's next query shows its results
    // in the rows it has): the same then, for the todo it showed. A card the view reuses is hidden
    // until the view has it show its next todo.
    property string _shownTodo
    onTodoIdChanged: {
        if (visible && _shownTodo !== "" && todoId !== "" && todoId !== _shownTodo) {
            leaveTodoOf(_shownTodo)
            showTodo()
        }
        _shownTodo = todoId
    }

    onNewBadgeRemainingMsChanged: badgeExpired = false

    Rectangle {
        id: surface
        objectName: "todo-card-surface"
        width: parent.width
        height: parent.height - 4
        y: (1 - card.appearProgress) * 10
        scale: card.cardPop
        radius: Metrics.radiusLg
        color: card.surfaceColor
        border.width: card.lifted ? 0 : 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.25)
        // The room of the title and the meta line.
        readonly property real textWidth: width - 50 - trailing.width - tagHost.width - 8

        MouseArea {
            id: area
            objectName: "todo-card-area"
            anchors.fill: parent
            hoverEnabled: true
            pressAndHoldInterval: 400
            property bool lifting: false
            onClicked: {
                if (!lifting)
                    card.tapped()
            }
            onPressAndHold: mouse => {
                lifting = true
                preventStealing = true
                card.liftRequested(mouse.y)
            }
            onPositionChanged: mouse => {
                if (lifting)
                    card.liftMoved(mouse.y)
            }
            onReleased: {
                if (lifting)
                    card.liftEnded()
            }
            onCanceled: {
                if (lifting)
                    card.liftEnded()
            }
            onPressed: {
                lifting = false
                preventStealing = false
            }
        }

        // The completion button: ring, fill, tick and confetti. A plain item with a mouse area
        // rather than a Controls button, which costs a long list a visible share of every frame
        // that scrolls a row in.
        CardButton {
            id: completeButton
            objectName: "todo-complete-" + card.todoId
            x: 8
            y: (card.mainRowHeight - height) / 2
            width: Metrics.controlSm
            height: Metrics.controlSm
            tip: card.completed ? L10n.t("editorUndoComplete") : L10n.t("editorMarkComplete")
            onClicked: card.handleCompleteTap()
            Rectangle {
                anchors.centerIn: parent
                width: Math.round(21 * card.iconScale)
                height: width
                radius: width / 2
                scale: card.popScale
                color: "transparent"
                border.width: 2
                border.color: card.ringInk
            }
            // The fill, tick and confetti: built once the card completes or shows a completed todo,
            // which needs only the tick at rest. By its URL, as the fox badge below.
            Loader {
                id: checkLoader
                anchors.fill: parent
                active: card.completed || card.completeProgress > 0
                source: !active ? ""
                        : card.completeProgress === 0 ? "qrc:/Quillmere/Todos/Lists/TodoCardDoneMark.qml"
                        : "qrc:/Quillmere/Todos/Lists/TodoCardCheckMark.qml"
                onLoaded: {
                    const mark = checkLoader.item as TodoCardCheckMark
                    if (mark)
                        mark.card = card
                }
            }
        }

        // Title and meta line, from 50 to the trailing parts.
        // Placed by hand rather than in rows, and each text as wide as its room: a text whose
        // width follows its own implicit width is laid out twice, on every card of a list.
        // Sizes here follow the card's values, not the parts' `visible`, which also turns false
        // while the card's row is hidden (waiting to be reused) and would lay the texts out again.
        Text {
            id: titleLabel
            objectName: "todo-title"
            x: 50
            y: card.mainRowHeight / 2 - Math.max(height, card.hasReminder ? card.alarmSize : 0) - 1
            width: surface.textWidth - (card.hasReminder ? card.alarmSize + 4 : 0)
            text: card.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            // The body font, struck through on a done todo.
            font: card.struck(AppTheme.bodyLarge, card.dimmed || card.completed)
            color: card.dimmed ? card.metaInk : card.titleInk
        }
        // Built only for a todo with a reminder. By its URL, as the fox badge below.
        Loader {
            id: alarm
            active: card.hasReminder
            // Right after the title's text.
            x: card.hasReminder ? titleLabel.x + titleLabel.contentWidth + Metrics.space2 : 0
            anchors.verticalCenter: titleLabel.verticalCenter
            width: card.alarmSize
            height: card.alarmSize
            source: active ? "qrc:/Quillmere/Todos/Lists/TodoCardAlarm.qml" : ""
            onLoaded: (alarm.item as TodoCardAlarm).card = card
        }
        Item {
            id: metaRow
            objectName: "todo-meta-line"
            x: 50
            y: card.mainRowHeight / 2 + 1
            width: surface.textWidth
            height: Math.max(metaList.height, foxLoader.height, metaTail.height)
            // No clip: its texts elide within the row, and a clipped item is drawn in a batch
            // of its own, which every row of a long list pays for in each frame.
            // Before the list name, which it follows on screen: items complete in the reverse
            // of their order here, so the name's width is known when the tail is first laid out.
            Text {
                id: metaTail
                objectName: "todo-meta-tail"
                // Elided in what the list name and the badge leave, not clipped mid-glyph.
                x: metaList.contentWidth + foxLoader.width
                width: Math.max(0, metaRow.width - x)
                text: (card.isTobbinTask ? card.metaStage + " · " : " · ") + card.metaTail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTheme.bodySmall
                color: card.metaInk
            }
            Text {
                id: metaList
                width: metaRow.width * 0.5
                text: card.metaListName + (card.isTobbinTask ? " · " : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTheme.bodySmall
                color: card.metaInk
            }
            // By its URL: a component of this (bound) file cannot be built inside a list's delegate.
            Loader {
                id: foxLoader
                x: metaList.contentWidth
                active: card.isTobbinTask
                anchors.verticalCenter: parent.verticalCenter
                width: active ? Math.round(15 * card.iconScale) : 0
                height: Math.round(12 * card.iconScale)
                source: "qrc:/Quillmere/Ui/TobbinTaskFoxBadge.qml"
                onLoaded: {
                    const badge = foxLoader.item as TobbinTaskFoxBadge
                    badge.objectName = Qt.binding(() => "todo-report-badge-" + card.todoId)
                    badge.x = -4
                    badge.y = -4
                    badge.size = Qt.binding(() => Math.round(12 * card.iconScale))
                    badge.tooltip = Qt.binding(
                        () => L10n.tWith("tobbinReportBadgeLabel", { name: card.tobbinName }))
                    badge.semanticLabel = Qt.binding(() => badge.tooltip)
                    badge.tapped.connect(card.reportRequested)
                }
            }
        }

        Item {
            id: tagHost
            visible: card.workerTag !== null && !card.lifted
            width: card.workerTag !== null && !card.lifted ? card.workerTag.width + 2 : 0
            height: card.workerTag !== null && !card.lifted ? card.workerTag.height : 0
            anchors.right: trailing.left
            anchors.rightMargin: card.showMenu && !card.lifted ? 0 : Metrics.space4
            y: (card.mainRowHeight - height) / 2
            children: card.workerTag ? [card.workerTag] : []
        }

        CardButton {
            id: trailing
            objectName: "todo-menu-" + card.todoId
            visible: card.showMenu && !card.lifted
            width: card.showMenu && !card.lifted ? 40 : 0
            height: Metrics.controlLg
            anchors.right: parent.right
            anchors.rightMargin: Metrics.space2
            y: (card.mainRowHeight - height) / 2
            tip: L10n.t("cardMoreActions")
            radius: width / 2
            color: trailing.hovered ? Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.06) : "transparent"
            MaterialIcon {
                anchors.centerIn: parent
                name: "more_vert"
                size: Math.round(Metrics.iconLg * card.iconScale)
                color: card.metaInk
            }
            onClicked: {
                card.interacted()
                card.menuRequested(trailing)
            }
        }

        // Subtask rows, built only for a card that shows them: most cards of a long list have none.
        // By their URL, as the fox badge above.
        Loader {
            id: subtaskLoader
            y: card.mainRowHeight
            x: 40
            width: parent.width - 50
            active: card.expandSubtasks && (card.subtasks?.length ?? 0) > 0
            source: "qrc:/Quillmere/Todos/Lists/TodoCardSubtaskRows.qml"
            onLoaded: (subtaskLoader.item as TodoCardSubtaskRows).card = card
        }

        // The "new" tab, built only while it shows. By its URL, as the fox badge above.
        Loader {
            id: newBadgeLoader
            anchors.top: parent.top
            anchors.right: parent.right
            active: card.showNewBadge && !card.badgeExpired
            source: "qrc:/Quillmere/Todos/Lists/TodoCardNewBadge.qml"
            onLoaded: (newBadgeLoader.item as TodoCardNewBadge).card = card
        }
    }

    // A button of the card: a click, the hover state, a tooltip (built the first time the pointer
    // rests on it, so a list of cards builds none up front), keys when focused by Tab, and its
    // name for accessibility. Its own colour is its hover shade where it has one: clear, it draws
    // nothing.
    component CardButton: Rectangle {
        id: button
        property string tip
        readonly property bool hovered: pointer.containsMouse
        readonly property bool pressed: pointer.pressed
        signal clicked
        color: "transparent"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: tip
        Accessible.onPressAction: button.clicked()
        Keys.onSpacePressed: button.clicked()
        Keys.onReturnPressed: button.clicked()
        property AppToolTip toolTip: null
        onHoveredChanged: {
            if (!hovered || toolTip || tip === "")
                return
            toolTip = Qt.createComponent("qrc:/Quillmere/Ui/AppToolTip.qml")
                          .createObject(button, { text: button.tip, delay: 500 }) as AppToolTip
            toolTip.text = Qt.binding(() => button.tip)
            toolTip.hovered = Qt.binding(() => button.hovered)
        }
        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
