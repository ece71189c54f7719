import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1

// A message with a warning icon and OK / Cancel; OK ends with 1, Cancel
// with -1.
ZAppDialog {
    id: warningDialog
    color: "#0066b0"
    clip: true

    property alias message: messageText.text
    property alias okText: okButton.text
    property alias cancelText: cancelButton.text
    property alias cancelButtonVisible: cancelButton.visible

    FontMetrics {
        id: messageMetrics
        font: messageText.font
    }

    Rectangle {
        id: panel
        color: "#4385ba"
        anchors.fill: parent
        anchors.topMargin: 35

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 10
            anchors.topMargin: 5
            spacing: 5

            RowLayout {
                layoutDirection: warningDialog.isRightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                spacing: 5
                Layout.fillWidth: true
                Image {
                    source: "qrc:/Resources/Images/AppWarning.ico"
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                }
                Text {
                    id: messageText
                    color: "white"
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    font.pointSize: warningDialog.bodyFontSize
                    Layout.fillWidth: true
                }
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 5
                Button {
                    id: okButton
                    objectName: "okButton"
                    text: "OK"
                    style: KNPushButtonStyle {}
                    Layout.preferredWidth: Math.max(okButton.implicitWidth, cancelButton.implicitWidth)
                    onClicked: warningDialog.close(1)
                }
                Button {
                    id: cancelButton
                    objectName: "cancelButton"
                    text: "Cancel"
                    style: KNPushButtonStyle {}
                    Layout.preferredWidth: Math.max(okButton.implicitWidth, cancelButton.implicitWidth)
                    onClicked: warningDialog.close(-1)
                }
            }
        }
    }

    onVisibleChanged: {
        if (!visible)
            return
        desiredWidth = 36 + Math.max(Math.ceil(messageText.implicitWidth / 3),
                                     cancelButton.width + 5 + okButton.width) + 10 + 10 + 5
        desiredHeight = messageMetrics.height * 3 + 5 + 35 + 10 + 1 + okButton.height + 10
        startOpenAnimation()
    }
}
