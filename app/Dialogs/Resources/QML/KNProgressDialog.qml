import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// A message over a bar from 0 to 100 (progressValue); no close button.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) progressBox.forceActiveFocus()

    ZAppDialog {
        id: progressBox
        color: "#0066b0"
        closeButtonVisible: false
        isIgnoringEscapeKey: true

        property alias message: messageText.text
        property alias progressValue: bar.value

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
                    font.pointSize: progressBox.bodyFontSize
                    Layout.fillWidth: true
                }
                ProgressBar {
                    id: bar
                    objectName: "progressBar"
                    minimumValue: 0
                    maximumValue: 100
                    value: 0
                    Layout.fillWidth: true
                }
            }
        }
        // Shown without an event loop: no opening animation, the size at once.
        KNTextHeight { id: messageMeasure; source: messageText }
        onVisibleChanged: {
            if (!visible)
                return
            width = 420
            height = 35 + 20 + Math.max(60, messageMeasure.heightAt(width - 20) + 20) + bar.height + 20
        }
    }
}
