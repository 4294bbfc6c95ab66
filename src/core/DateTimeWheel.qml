pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Types

// A wheel of days, hours and minutes, 168 high. `value` is shown; a turn by the user (drag, flick,
// mouse wheel, arrow keys of the column pressed or turned last) emits moved() with the new time, never earlier than `minimum`. The
// tumblers' own index changes (construction, following `value`) emit nothing, so showing the wheel
// never reads as a choice. Offers a year of days from the minimum's day.
//
//   DateTimeWheel { value: vm.wheelValue; minimum: vm.wheelMinimum; onMoved: t => vm.setWheelTime(t) }
Item {
    id: wheel

    property date value
    property date minimum
    property int dayCount: 366

    signal moved(date time)

    property bool _syncing: false
    readonly property date _firstDay: new Date(minimum.getFullYear(), minimum.getMonth(), minimum.getDate(), 12)

    function _dayIndexOf(t: date): int {
        const noon = new Date(t.getFullYear(), t.getMonth(), t.getDate(), 12)
        return Math.max(0, Math.round((noon.getTime() - _firstDay.getTime()) / 86400000))
    }
    function _turn(tumbler: Tumbler, steps: int) {
        const n = tumbler.count
        const next = tumbler.wrap ? ((tumbler.currentIndex + steps) % n + n) % n
                                  : Math.max(0, Math.min(n - 1, tumbler.currentIndex + steps))
        if (next === tumbler.currentIndex)
            return
        _syncing = true
        tumbler.currentIndex = next
        _syncing = false
        _commit()
    }
    // Touchpads send small steps: a notch (120) turns one entry.
    property real _wheelRest: 0
    function _wheelTurn(tumbler: Tumbler, angle: int) {
        _wheelRest += angle
        const steps = Math.trunc(_wheelRest / 120)
        _wheelRest -= steps * 120
        if (steps !== 0)
            _turn(tumbler, -steps)
    }
    function _sync() {
        _syncing = true
        days.currentIndex = Math.min(_dayIndexOf(value), dayCount - 1)
        hours.currentIndex = value.getHours()
        minutes.currentIndex = value.getMinutes()
        _syncing = false
    }
    // Only the user's turns come here: a tumbler's index moving while it is dragged or flicked, its
    // settling once it stops, and the turns of the mouse wheel and the arrow keys.
    function _commit() {
        if (_syncing)
            return
        let t = new Date(_firstDay.getFullYear(), _firstDay.getMonth(), _firstDay.getDate() + days.currentIndex,
                         hours.currentIndex, minutes.currentIndex)
        if (t.getTime() < minimum.getTime())
            t = new Date(minimum.getTime())
        if (t.getTime() !== value.getTime())
            wheel.moved(t)
        _sync()
    }

    // Five rows, each at least a fifth of 168 and as tall as a larger text needs.
    readonly property real _rowHeight: Math.max(168 / 5, Math.ceil(_rowMetrics.height) + Metrics.space3)
    FontMetrics {
        id: _rowMetrics
        font: AppTheme.bodyLarge
    }

    implicitHeight: 5 * _rowHeight
    implicitWidth: 320
    onValueChanged: _sync()
    onMinimumChanged: _sync()
    Component.onCompleted: _sync()

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: Math.max(Metrics.controlLg, wheel._rowHeight)
        radius: Metrics.radiusMd
        color: AppTheme.highlightSoft
    }

    // Over a column: the mouse wheel turns it one entry a notch (the day column's own list would
    // scroll a second one), and a press or a turn gives it the keyboard, so that the arrows then
    // move this column instead of whatever had the focus before. Drags pass to the column.
    component TurnArea: MouseArea {
        id: area
        required property Tumbler tumbler
        signal turned(int angle)
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            area.tumbler.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
        onWheel: event => {
            area.tumbler.forceActiveFocus(Qt.MouseFocusReason)
            area.turned(event.angleDelta.y)
        }
    }

    component WheelLabel: Text {
        required property int index
        property string label
        readonly property real distance: Math.abs(Tumbler.displacement)
        text: label
        textFormat: Text.PlainText
        // A long date in a narrow column at a large text scale shrinks to its column's width.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: AppTheme.bodyLarge
        color: AppTheme.ink
        opacity: 1.0 - Math.min(distance, 2.5) / 3.0
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Tumbler {
            id: days
            objectName: "date-time-wheel-days"
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            visibleItemCount: 5
            wrap: false
            model: wheel.dayCount
            onCurrentIndexChanged: if (days.moving) wheel._commit()
            onMovingChanged: if (!days.moving) wheel._commit()
            Keys.onUpPressed: wheel._turn(days, -1)
            Keys.onDownPressed: wheel._turn(days, 1)
            TurnArea {
                tumbler: days
                onTurned: angle => wheel._wheelTurn(days, angle)
            }
            delegate: WheelLabel {
                label: {
                    const d = new Date(wheel._firstDay.getFullYear(), wheel._firstDay.getMonth(),
                                       wheel._firstDay.getDate() + index)
                    return d.toLocaleDateString(Qt.locale(L10n.localeName === "zh" ? "zh_CN" : "en_US"),
                                                L10n.localeName === "zh" ? "yyyy年M月d日 ddd" : "ddd, MMM d yyyy")
                }
            }
        }
        Tumbler {
            id: hours
            objectName: "date-time-wheel-hours"
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visibleItemCount: 5
            model: 24
            onCurrentIndexChanged: if (hours.moving) wheel._commit()
            onMovingChanged: if (!hours.moving) wheel._commit()
            Keys.onUpPressed: wheel._turn(hours, -1)
            Keys.onDownPressed: wheel._turn(hours, 1)
            TurnArea {
                tumbler: hours
                onTurned: angle => wheel._wheelTurn(hours, angle)
            }
            delegate: WheelLabel { label: (index < 10 ? "0" : "") + index }
        }
        Text {
            text: ":"
            textFormat: Text.PlainText
            font: AppTheme.bodyLarge
            color: AppTheme.ink
        }
        Tumbler {
            id: minutes
            objectName: "date-time-wheel-minutes"
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visibleItemCount: 5
            model: 60
            onCurrentIndexChanged: if (minutes.moving) wheel._commit()
            onMovingChanged: if (!minutes.moving) wheel._commit()
            Keys.onUpPressed: wheel._turn(minutes, -1)
            Keys.onDownPressed: wheel._turn(minutes, 1)
            TurnArea {
                tumbler: minutes
                onTurned: angle => wheel._wheelTurn(minutes, angle)
            }
            delegate: WheelLabel { label: (index < 10 ? "0" : "") + index }
        }
    }
}
