import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// The save-changes question: Cancel (-1), Discard (0), Save (1), left to
// right; showDiscarButton hides Discard.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) saveBox.forceActiveFocus()

    ZAppDialog {
        id: saveBox
        color: "#0066b0"

        property alias message: messageText.text
        property alias cancelText: cancelButton.text
        property alias discardText: discardButton.text
        property alias saveText: saveButton.text
        property bool showDiscarButton: true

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
                    font.pointSize: saveBox.bodyFontSize
                    Layout.fillWidth: true
                }
                Item { Layout.fillHeight: true }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 5
                    Button {
                        id: cancelButton
                        objectName: "cancelButton"
                        style: KNPushButtonStyle {}
                        onClicked: saveBox.close(-1)
                    }
                    Button {
                        id: discardButton
                        objectName: "discardButton"
                        visible: saveBox.showDiscarButton
                        style: KNPushButtonStyle {}
                        onClicked: saveBox.close(0)
                    }
                    Button {
                        id: saveButton
                        objectName: "saveButton"
                        style: KNPushButtonStyle {}
                        onClicked: saveBox.close(1)
                    }
                }
            }
        }
        KNTextHeight { id: messageMeasure; source: messageText }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 440
            desiredHeight = 35 + 20 + Math.max(60, messageMeasure.heightAt(desiredWidth - 20) + 20) + saveButton.height + 20
            startOpenAnimation()
        }
    }
}
