import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// The ten best scores of a profile, names left and scores right; Reset asks
// for confirmation and then ends with 12344321.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) scoresBox.forceActiveFocus()

    ZAppDialog {
        id: scoresBox
        color: "#0066b0"

        property alias resetButtonText: resetButton.text
        readonly property var names: KNHighScoresData ? KNHighScoresData.GetNames() : []
        readonly property var scores: KNHighScoresData ? KNHighScoresData.GetScores() : []
        readonly property int rowHeight: 32
        readonly property int rowCount: names.length === scores.length ? names.length : 0

        Rectangle {
            id: panel
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35
            Column {
                id: table
                objectName: "scoreTable"
                x: 10
                y: 10
                width: panel.width - 20
                Row {
                    width: table.width
                    height: scoresBox.rowHeight
                    Text {
                        width: table.width / 2
                        text: KNHighScoresData ? KNHighScoresData.GetNameColumnLabel() : ""
                        color: "white"
                        font.bold: true
                        font.pointSize: scoresBox.bodyFontSize
                        elide: Text.ElideRight
                    }
                    Text {
                        width: table.width / 2
                        text: KNHighScoresData ? KNHighScoresData.GetScoreColumnLabel() : ""
                        color: "white"
                        font.bold: true
                        font.pointSize: scoresBox.bodyFontSize
                        elide: Text.ElideRight
                    }
                }
                Repeater {
                    objectName: "scoreRows"
                    model: scoresBox.rowCount
                    delegate: Row {
                        width: table.width
                        height: scoresBox.rowHeight
                        Text {
                            objectName: "nameCell"
                            width: table.width / 2
                            text: scoresBox.names[index]
                            // Names are the players' own: shown as typed.
                            textFormat: Text.PlainText
                            color: "white"
                            font.pointSize: scoresBox.bodyFontSize
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "scoreCell"
                            width: table.width / 2
                            text: scoresBox.scores[index]
                            color: "white"
                            font.pointSize: scoresBox.bodyFontSize
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            Button {
                id: resetButton
                objectName: "resetButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                enabled: scoresBox.names.length > 0
                style: KNPushButtonStyle {}
                onClicked: {
                    var corner = resetButton.mapToItem(scoresBox, 0, 0)
                    confirmResetPrompt.attachPoint = Qt.point(corner.x + resetButton.width / 2 - confirmResetPrompt.menuWidth / 2,
                                                             corner.y - confirmResetPrompt.menuHeight - 4)
                    confirmResetPrompt.visible = true
                }
            }
        }
        ZAppConfirmationPopupPrompt {
            id: confirmResetPrompt
            objectName: "confirmResetPrompt"
            visible: false
            onConfirmed: scoresBox.close(12344321)
            onCanceled: visible = false
        }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 640
            desiredHeight = names.length === 0 ? 448 : 35 + 20 + scoresBox.rowHeight * 11 + resetButton.height + 20
            startOpenAnimation()
        }
    }
}
