import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// A message with OK and, when cancelButtonVisible, Cancel: OK ends with 1,
// Cancel with -1.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) messageBox.forceActiveFocus()

    ZAppDialog {
        id: messageBox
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
                Text {
                    id: messageText
                    objectName: "messageText"
                    color: "white"
                    wrapMode: Text.WordWrap
                    font.pointSize: messageBox.bodyFontSize
                    Layout.fillWidth: true
                }
                Item { Layout.fillHeight: true }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 5
                    Button {
                        id: okButton
                        objectName: "okButton"
                        style: KNPushButtonStyle {}
                        onClicked: messageBox.close(1)
                    }
                    Button {
                        id: cancelButton
                        objectName: "cancelButton"
                        style: KNPushButtonStyle {}
                        onClicked: messageBox.close(-1)
                    }
                }
            }
        }
        Keys.onReturnPressed: close(1)
        KNTextHeight { id: messageMeasure; source: messageText }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = Math.max(300, Math.min(560, messageText.implicitWidth + 40))
            desiredHeight = 35 + 20 + Math.max(60, messageMeasure.heightAt(desiredWidth - 20) + 20) + okButton.height + 20
            startOpenAnimation()
        }
    }
}
