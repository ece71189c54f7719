import QtQuick 2.4

// A two-item pop-up (confirm, cancel) at attachPoint over a dimmed layer;
// a click outside or Escape hides it.
Rectangle {
    id: prompt
    objectName: "confirmationPrompt"
    anchors.fill: parent
    color: "#44000000"

    property point attachPoint: Qt.point(0, 0)
    property int menuItemFontSize: 14
    property alias confirmText: confirmLabel.text
    property alias cancelText: cancelLabel.text
    property alias menuWidth: popup.width
    property alias menuHeight: popup.height

    signal confirmed()
    signal canceled()

    focus: visible
    onVisibleChanged: {
        if (visible) {
            opacity = 0
            fadeIn.start()
            forceActiveFocus()
        } else if (parent) {
            parent.forceActiveFocus()
        }
    }
    Keys.onEscapePressed: prompt.visible = false

    NumberAnimation { id: fadeIn; target: prompt; property: "opacity"; to: 1; duration: 400 }

    MouseArea {
        anchors.fill: parent
        onClicked: prompt.visible = false
    }

    Rectangle {
        color: "#CC093C63"
        x: popup.x - 2
        y: popup.y - 2
        width: popup.width + 4
        height: popup.height + 4
    }

    Column {
        id: popup
        x: Math.min(prompt.attachPoint.x, prompt.width - width)
        y: prompt.attachPoint.y
        width: Math.max(confirmLabel.implicitWidth, cancelLabel.implicitWidth) + 40
        height: confirmLabel.implicitHeight + cancelLabel.implicitHeight + 40

        Rectangle {
            width: popup.width
            height: popup.height / 2
            color: confirmArea.containsMouse ? "#4385ba" : "#005596"
            Text {
                id: confirmLabel
                anchors.centerIn: parent
                text: "!Delete!"
                color: "white"
                font.pointSize: prompt.menuItemFontSize
            }
            MouseArea {
                id: confirmArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: prompt.confirmed()
            }
        }
        Rectangle {
            width: popup.width
            height: popup.height / 2
            color: cancelArea.containsMouse ? "#4385ba" : "#005596"
            Text {
                id: cancelLabel
                anchors.centerIn: parent
                text: "!Cancel!"
                color: "white"
                font.pointSize: prompt.menuItemFontSize
            }
            MouseArea {
                id: cancelArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: prompt.canceled()
            }
        }
    }
}
