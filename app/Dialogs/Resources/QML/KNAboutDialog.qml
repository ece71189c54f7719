import QtQuick 2.4
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// The application's name, its version and its maker; only the close button.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) aboutBox.forceActiveFocus()

    ZAppDialog {
        id: aboutBox
        color: "#0066b0"

        property alias applicationName: nameLabel.text
        property alias versionText: versionLabel.text
        property alias companyText: companyLabel.text

        Rectangle {
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35
            Column {
                anchors.centerIn: parent
                spacing: 8
                Text {
                    id: nameLabel
                    objectName: "applicationName"
                    color: "white"
                    font.bold: true
                    font.pointSize: aboutBox.titleFontSize + 6
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    id: versionLabel
                    objectName: "versionText"
                    color: "white"
                    font.pointSize: aboutBox.bodyFontSize
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    id: companyLabel
                    objectName: "companyText"
                    color: "white"
                    font.pointSize: aboutBox.bodyFontSize
                    anchors.horizontalCenter: parent.horizontalCenter
                }
            }
        }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 360
            desiredHeight = 200
            startOpenAnimation()
        }
    }
}
