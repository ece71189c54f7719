import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3
import QtQuick.Layouts 1.1

// The dialog rectangle: opens by growing its width then its height, closes
// the other way round, and reports its result through done(result).
Rectangle {
    id: zAppDialog
    objectName: "zAppDialog"
    x: 0
    y: 0
    width: 1
    height: 1
    visible: false
    focus: true
    border.width: 0
    clip: true

    property alias closeButtonStyle: closeButton.style
    property alias closeButtonIcon: closeButton.iconSource
    property alias closeButtonWidth: closeButton.width
    property alias closeButtonVisible: closeButton.visible
    property alias closeButtonEnabled: closeButton.enabled
    property alias desiredWidth: widthAnimation.to
    property alias desiredHeight: heightAnimation.to
    property alias title: titleText.text
    property alias titleWidth: titleText.width
    property alias titleHeight: titleText.height
    property int minimumSpacingBetweenTitleAndButton: 20
    property int titleFontSize: 12
    property int bodyFontSize: 12
    property int finalResult: -1
    property bool isIgnoringEscapeKey: false

    readonly property bool isRightToLeft: Qt.application.layoutDirection === Qt.RightToLeft

    signal done(int result)
    signal close(int result)
    signal openAnimationStarted()
    signal openAnimationStopped()
    signal closeAnimationStarted()
    signal closeAnimationStopped()
    signal startOpenAnimation()

    onStartOpenAnimation: {
        if (openAnimation.running)
            return
        var least = titleText.implicitWidth + closeButton.implicitWidth + 12
        if (widthAnimation.to < least)
            widthAnimation.to = least + minimumSpacingBetweenTitleAndButton
        openAnimation.start()
    }

    onClose: {
        finalResult = result
        closeAnimation.start()
    }

    function recentre() {
        if (parent) {
            x = (parent.width - width) / 2
            y = (parent.height - height) / 2
        }
    }

    function placeTitleBar() {
        if (isRightToLeft) {
            closeButton.x = border.width + 2
            titleText.x = width - titleText.width - border.width - 10
        } else {
            titleText.x = 10
            closeButton.x = width - closeButton.width - border.width - 2
        }
    }

    onWidthChanged: {
        recentre()
        placeTitleBar()
    }
    onHeightChanged: recentre()

    Keys.onEscapePressed: {
        if (!isIgnoringEscapeKey)
            close(-1)
    }

    SequentialAnimation {
        id: openAnimation
        onRunningChanged: running ? zAppDialog.openAnimationStarted() : zAppDialog.openAnimationStopped()
        NumberAnimation {
            id: widthAnimation
            target: zAppDialog
            property: "width"
            from: 1
            to: 1
            duration: 250
        }
        NumberAnimation {
            id: heightAnimation
            target: zAppDialog
            property: "height"
            from: 1
            to: 1
            duration: 250
        }
    }

    SequentialAnimation {
        id: closeAnimation
        onRunningChanged: {
            if (running) {
                zAppDialog.closeAnimationStarted()
            } else {
                zAppDialog.closeAnimationStopped()
                zAppDialog.done(zAppDialog.finalResult)
            }
        }
        NumberAnimation { target: zAppDialog; property: "height"; to: 1; duration: 250 }
        NumberAnimation { target: zAppDialog; property: "width"; to: 1; duration: 250 }
    }

    Text {
        id: titleText
        y: closeButton.y
        height: closeButton.visible ? closeButton.height : implicitHeight
        visible: text !== ""
        color: "white"
        font.bold: true
        font.pointSize: zAppDialog.titleFontSize
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }

    // The close button: a white cross on the title bar's own colour, so the
    // platform's empty push button never shows there.
    Button {
        id: closeButton
        objectName: "closeButton"
        y: zAppDialog.border.width + 2
        activeFocusOnPress: false
        text: "\u00d7"
        onClicked: zAppDialog.close(-1)
        style: ButtonStyle {
            background: Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                color: control.pressed ? "#40000000" : (control.hovered ? "#30ffffff" : "transparent")
                border.width: 0
            }
            label: Text {
                text: control.text
                color: control.enabled ? "white" : "#a0ffffff"
                font.pixelSize: 24
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
