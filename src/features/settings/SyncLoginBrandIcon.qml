pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// The 22 x 22 mark of a sign-in method: "wechat" (two green speech bubbles), "email" (the outlined
// mail glyph); the methods this build never offers get the generic sign-in glyph.
Item {
    id: mark
    property string kind: "email"
    readonly property real w: width
    readonly property real h: height

    implicitWidth: 22
    implicitHeight: 22

    MaterialIcon {
        visible: mark.kind !== "wechat"
        anchors.centerIn: parent
        name: mark.kind === "email" ? "mail_outline" : "login"
        size: mark.kind === "email" ? 20 : 22
        color: AppTheme.ink
    }

    Rectangle {
        visible: mark.kind === "wechat"
        x: 0.08 * mark.w
        y: 0.18 * mark.h
        width: 0.62 * mark.w
        height: 0.48 * mark.h
        radius: 0.18 * mark.w
        color: "#07C160"
        Repeater {
            model: [0.28, 0.48]
            Rectangle {
                id: eye
                required property real modelData
                x: eye.modelData * mark.w - 0.08 * mark.w - eye.radius
                y: 0.40 * mark.h - 0.18 * mark.h - eye.radius
                width: 0.12 * mark.w
                height: eye.width
                radius: eye.width / 2
                color: "white"
            }
        }
    }
    Rectangle {
        visible: mark.kind === "wechat"
        x: 0.32 * mark.w
        y: 0.38 * mark.h
        width: 0.58 * mark.w
        height: 0.44 * mark.h
        radius: 0.16 * mark.w
        color: "#07C160"
        border.width: 1
        border.color: "white"
        Repeater {
            model: [0.54, 0.72]
            Rectangle {
                id: frontEye
                required property real modelData
                x: frontEye.modelData * mark.w - 0.32 * mark.w - frontEye.radius
                y: 0.58 * mark.h - 0.38 * mark.h - frontEye.radius
                width: 0.11 * mark.w
                height: frontEye.width
                radius: frontEye.width / 2
                color: "white"
            }
        }
    }
}
