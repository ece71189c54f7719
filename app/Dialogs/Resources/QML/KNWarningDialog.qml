import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// An error or warning with a warning icon and OK (1); Cancel (-1) only when
// cancelButtonVisible.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) warningBox.forceActiveFocus()

    ZAppDialog {
        id: warningBox
        color: "#0066b0"

        property alias message: messageText.text
        property alias okButtonText: okButton.text
        property alias cancelButtonText: cancelButton.text
        property alias cancelButtonVisible: cancelButton.visible

        Rectangle {
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Rectangle {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        radius: 18
                        color: "#F8A945"
                        Text {
                            anchors.centerIn: parent
                            text: "!"
                            color: "white"
                            font.bold: true
                            font.pointSize: 18
                        }
                    }
                    Text {
                        id: messageText
                        objectName: "messageText"
                        color: "white"
                        wrapMode: Text.WordWrap
                        font.pointSize: warningBox.bodyFontSize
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
                        style: KNPushButtonStyle {}
                        onClicked: warningBox.close(1)
                    }
                    Button {
                        id: cancelButton
                        objectName: "cancelButton"
                        style: KNPushButtonStyle {}
                        onClicked: warningBox.close(-1)
                    }
                }
            }
        }
        Keys.onReturnPressed: close(1)
        KNTextHeight { id: messageMeasure; source: messageText }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = Math.max(320, Math.min(560, messageText.implicitWidth + 80))
            desiredHeight = 35 + 20 + Math.max(60, messageMeasure.heightAt(desiredWidth - 20 - 36 - 8) + 20) + okButton.height + 20
            startOpenAnimation()
        }
    }
}
