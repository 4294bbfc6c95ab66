import QtQuick
import QtQuick.Shapes
import Quillmere.Ui

// The picture of one tutorial page, drawn on a 320 × 220 canvas and scaled to fit its box with
// the aspect ratio kept.
Item {
    id: art
    property int page: 0

    readonly property real scaleFactor: Math.min(width / 320, height / 220)

    Item {
        id: canvas
        width: 320
        height: 220
        anchors.centerIn: parent
        scale: art.scaleFactor

        // A soft disc behind every scene.
        Rectangle {
            width: 200
            height: 200
            radius: 100
            anchors.centerIn: parent
            color: AppTheme.highlightSoft
        }

        Loader {
            anchors.fill: parent
            sourceComponent: [todosScene, listsScene, supervisorScene, syncScene][Math.max(0, Math.min(3, art.page))]
        }
    }

    // A short rounded bar standing for a line of text.
    component TextBar: Rectangle {
        height: 8
        radius: Metrics.radiusXs
        color: AppTheme.outlineVariant
    }

    component Tick: Shape {
        id: tick
        property color stroke: AppTheme.onHighlight
        width: 14
        height: 14
                ShapePath {
            strokeColor: tick.stroke
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 2; startY: 7.5
            PathLine { x: 5.5; y: 11 }
            PathLine { x: 12; y: 3.5 }
        }
    }

    component TodoRow: Item {
        id: row
        property bool done: false
        property real barWidth: 120
        property color mark: AppTheme.highlight
        width: 200
        height: 34
        Rectangle {
            id: box
            width: 20
            height: 20
            radius: Metrics.radiusMd
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            color: row.done ? row.mark : "transparent"
            border.width: 2
            border.color: row.mark
            Tick { anchors.centerIn: parent; visible: row.done }
        }
        TextBar {
            x: 44
            anchors.verticalCenter: parent.verticalCenter
            width: row.barWidth
            opacity: row.done ? 0.5 : 1
        }
    }

    Component {
        id: todosScene
        Item {
            Rectangle {
                x: 60; y: 34
                width: 200; height: 152
                radius: Metrics.radius2xl
                color: AppTheme.cardBackground
                border.width: 1
                border.color: AppTheme.outlineVariant
                Column {
                    y: 12
                    TodoRow { done: true; barWidth: 110 }
                    TodoRow { barWidth: 130 }
                    TodoRow { barWidth: 90 }
                    TodoRow { barWidth: 120; mark: AppTheme.accent }
                }
            }
            // The reminder bell (onHighlight is made to read on the highlight, not on the accent).
            Rectangle {
                x: 238; y: 20
                width: 44; height: 44
                radius: Metrics.radius4xl
                color: AppTheme.accent
                MaterialIcon { anchors.centerIn: parent; name: "notifications"; size: 24; color: AppTheme.readableOn(AppTheme.onHighlight, AppTheme.accent, 3) }
            }
            // The plan date.
            Rectangle {
                x: 12; y: 156
                width: 52; height: 52
                radius: Metrics.radiusLg
                color: AppTheme.highlight
                MaterialIcon { anchors.centerIn: parent; name: "event"; size: 28; color: AppTheme.onHighlight }
            }
        }
    }

    Component {
        id: listsScene
        Item {
            Repeater {
                model: [
                    { x: 52, y: 40, stripe: "#E07A5F", bars: 3 },
                    { x: 92, y: 78, stripe: "#F2CC8F", bars: 2 },
                    { x: 132, y: 116, stripe: "#81B29A", bars: 2 }
                ]
                Rectangle {
                    id: listCard
                    required property var modelData
                    x: modelData.x
                    y: modelData.y
                    width: 150
                    height: 72
                    radius: Metrics.radiusXl
                    color: AppTheme.cardBackground
                    border.width: 1
                    border.color: AppTheme.outlineVariant
                    Rectangle {
                        width: 8
                        height: parent.height - 20
                        radius: Metrics.radiusXs
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        color: listCard.modelData.stripe
                    }
                    Column {
                        x: 28
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Metrics.space4
                        TextBar { width: 80; color: AppTheme.outline }
                        TextBar { width: 104 }
                    }
                }
            }
            // The importance flag.
            Rectangle {
                x: 246; y: 30
                width: 44; height: 44
                radius: Metrics.radius4xl
                color: AppTheme.accent
                MaterialIcon { anchors.centerIn: parent; name: "flag"; size: 24; color: AppTheme.readableOn(AppTheme.onHighlight, AppTheme.accent, 3) }
            }
        }
    }

    Component {
        id: supervisorScene
        Item {
            Image {
                x: 24; y: 62
                width: 96; height: 96
                source: "qrc:/Quillmere/assets/images/fox.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            // The hand-over arrow.
            Shape {
                x: 120; y: 96
                width: 52; height: 28
                                ShapePath {
                    strokeColor: AppTheme.accent
                    strokeWidth: 3
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [2, 2]
                    startX: 2; startY: 14
                    PathLine { x: 40; y: 14 }
                }
                ShapePath {
                    strokeColor: AppTheme.accent
                    strokeWidth: 3
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    startX: 38; startY: 5
                    PathLine { x: 48; y: 14 }
                    PathLine { x: 38; y: 23 }
                }
            }
            // The terminal the coding agent works in.
            Rectangle {
                x: 176; y: 48
                width: 124; height: 112
                radius: Metrics.radiusLg
                color: "#263238"
                Row {
                    x: 10; y: 9
                    spacing: 5
                    Repeater {
                        model: ["#EF6C5A", "#F6C343", "#5DBB63"]
                        Rectangle { required property var modelData; width: 8; height: 8; radius: 4; color: modelData }
                    }
                }
                Column {
                    x: 12; y: 32
                    spacing: 9
                    Repeater {
                        model: [70, 92, 56, 80]
                        Row {
                            id: line
                            required property var modelData
                            spacing: Metrics.space3
                            Rectangle { width: 6; height: 6; radius: 3; y: 1; color: "#80CBC4" }
                            Rectangle { width: line.modelData; height: 7; radius: 3.5; color: "#B0BEC5"; opacity: 0.8 }
                        }
                    }
                }
            }
            // Done, with the report.
            Rectangle {
                x: 276; y: 140
                width: 36; height: 36
                radius: Metrics.radius3xl
                color: AppTheme.highlight
                Tick { anchors.centerIn: parent }
            }
        }
    }

    Component {
        id: syncScene
        Item {
            // The laptop.
            Rectangle {
                x: 30; y: 82
                width: 120; height: 78
                radius: Metrics.radiusSm
                color: AppTheme.cardBackground
                border.width: 4
                border.color: AppTheme.outline
                Column {
                    x: 14; y: 14
                    spacing: Metrics.space4
                    TextBar { width: 70; color: AppTheme.highlight }
                    TextBar { width: 84 }
                    TextBar { width: 56 }
                }
            }
            Rectangle { x: 18; y: 160; width: 144; height: 10; radius: 5; color: AppTheme.outline }
            // The phone.
            Rectangle {
                x: 232; y: 70
                width: 60; height: 108
                radius: Metrics.radiusLg
                color: AppTheme.cardBackground
                border.width: 4
                border.color: AppTheme.outline
                Column {
                    x: 12; y: 20
                    spacing: Metrics.space4
                    TextBar { width: 30; color: AppTheme.highlight }
                    TextBar { width: 36 }
                    TextBar { width: 24 }
                }
            }
            // The cloud between them.
            Item {
                x: 118; y: 18
                width: 96; height: 56
                Rectangle { x: 0; y: 22; width: 96; height: 34; radius: 17; color: AppTheme.accent }
                Rectangle { x: 16; y: 8; width: 40; height: 40; radius: 20; color: AppTheme.accent }
                Rectangle { x: 44; y: 0; width: 44; height: 44; radius: 22; color: AppTheme.accent }
                MaterialIcon { x: 34; y: 16; name: "sync"; size: 30; color: AppTheme.readableOn(AppTheme.onHighlight, AppTheme.accent, 3) }
            }
            // The two ways the data goes.
            Repeater {
                model: [{ sx: 96, sy: 76, cx: 100, cy: 48, ex: 120, ey: 44 },
                        { sx: 212, sy: 44, cx: 250, cy: 40, ex: 258, ey: 66 }]
                Shape {
                    id: way
                    required property var modelData
                    anchors.fill: parent
                                        ShapePath {
                        strokeColor: AppTheme.accent
                        strokeWidth: 3
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        strokeStyle: ShapePath.DashLine
                        dashPattern: [2, 2]
                        startX: way.modelData.sx; startY: way.modelData.sy
                        PathQuad {
                            controlX: way.modelData.cx; controlY: way.modelData.cy
                            x: way.modelData.ex; y: way.modelData.ey
                        }
                    }
                }
            }
        }
    }
}
