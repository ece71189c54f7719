import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// The motion sensor is missing or lost; the button asks for the wireless
// chooser (123409825). The dialog closes by itself when the sensor returns.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) sensorBox.forceActiveFocus()

    ZAppDialog {
        id: sensorBox
        color: "#0066b0"

        property alias message: messageText.text
        property alias buttonText: chooseButton.text
        property alias buttonVisible: chooseButton.visible
        property string measurementID: ""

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
                        font.pointSize: sensorBox.bodyFontSize
                        Layout.fillWidth: true
                    }
                }
                Item { Layout.fillHeight: true }
                Button {
                    id: chooseButton
                    objectName: "chooseButton"
                    style: KNPushButtonStyle {}
                    Layout.alignment: Qt.AlignRight
                    onClicked: sensorBox.close(123409825)
                }
            }
        }
        KNTextHeight { id: messageMeasure; source: messageText }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 480
            desiredHeight = 35 + 20 + Math.max(80, messageMeasure.heightAt(desiredWidth - 20 - 36 - 8) + 20) + chooseButton.height + 20
            startOpenAnimation()
        }
    }
}
