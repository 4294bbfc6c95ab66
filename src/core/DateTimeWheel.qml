pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Types

// A wheel of days, hours and minutes, 168 high. `value` is shown; turning a wheel emits moved()
// with the new time, never earlier than `minimum`. Offers a year of days from the minimum's day.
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
    function _sync() {
        _syncing = true
        days.currentIndex = Math.min(_dayIndexOf(value), dayCount - 1)
        hours.currentIndex = value.getHours()
        minutes.currentIndex = value.getMinutes()
        _syncing = false
    }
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

    implicitHeight: 168
    implicitWidth: 320
    onValueChanged: _sync()
    onMinimumChanged: _sync()
    Component.onCompleted: _sync()

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: Metrics.controlLg
        radius: Metrics.radiusMd
        color: AppTheme.highlightSoft
    }

    component WheelLabel: Text {
        required property int index
        property string label
        readonly property real distance: Math.abs(Tumbler.displacement)
        text: label
        textFormat: Text.PlainText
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
            onCurrentIndexChanged: wheel._commit()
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
            onCurrentIndexChanged: wheel._commit()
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
            onCurrentIndexChanged: wheel._commit()
            delegate: WheelLabel { label: (index < 10 ? "0" : "") + index }
        }
    }
}
