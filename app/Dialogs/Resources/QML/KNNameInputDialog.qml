import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// A player's name: at most 32 characters (the count beside the field shows
// the limit), not starting with white space, not in use (KNInputNameData.CanUseName) unless it is the unchanged edited
// name. OK and Enter end with 1, Cancel with 0.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) nameField.forceActiveFocus()

    ZAppDialog {
        id: nameBox
        color: "#0066b0"

        property alias text: nameField.text
        property string initialText: ""
        property alias promptText: promptLabel.text
        property alias okButtonText: okButton.text
        property alias cancelButtonText: cancelButton.text
        property string userNameExistsText: ""
        readonly property bool nameFree: KNInputNameData ? KNInputNameData.CanUseName(nameField.text) : true
        readonly property bool canAccept: nameField.acceptableInput
                                          && (nameFree || (initialText !== "" && nameField.text === initialText))

        onInitialTextChanged: nameField.text = initialText

        Rectangle {
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Text {
                        id: promptLabel
                        color: "white"
                        font.pointSize: nameBox.bodyFontSize
                    }
                    TextField {
                        id: nameField
                        objectName: "nameField"
                        maximumLength: 32
                        validator: RegExpValidator { regExp: /\S.*/ }
                        Layout.fillWidth: true
                        font.pointSize: nameBox.bodyFontSize
                        onAccepted: if (nameBox.canAccept) nameBox.close(1)
                        // Until the player types, the whole name is selected
                        // whenever the field takes the focus (the window's
                        // activation passes through the root), so typing
                        // replaces it.
                        property bool edited: false
                        onTextChanged: if (activeFocus) edited = true
                        onActiveFocusChanged: if (activeFocus && !edited) Qt.callLater(selectAll)
                    }
                    // The limit in sight: the field refuses every character
                    // past it, and the count says why.
                    Text {
                        id: lengthLabel
                        objectName: "lengthLabel"
                        readonly property bool atLimit: nameField.length >= nameField.maximumLength
                        text: nameField.length + "/" + nameField.maximumLength
                        color: atLimit ? "#FFE7C4" : "white"
                        font.bold: atLimit
                        font.pointSize: nameBox.bodyFontSize
                    }
                }
                Text {
                    id: existsLabel
                    objectName: "existsLabel"
                    text: nameBox.userNameExistsText
                    color: "#FFE7C4"
                    visible: !okButton.enabled && !nameBox.nameFree && nameField.text !== ""
                    font.pointSize: nameBox.bodyFontSize
                }
                Item { Layout.fillHeight: true }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 5
                    Button {
                        id: okButton
                        objectName: "okButton"
                        enabled: nameBox.canAccept
                        style: KNPushButtonStyle {}
                        onClicked: nameBox.close(1)
                    }
                    Button {
                        id: cancelButton
                        objectName: "cancelButton"
                        style: KNPushButtonStyle {}
                        onClicked: nameBox.close(0)
                    }
                }
            }
        }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 420
            desiredHeight = 35 + 20 + nameField.height + 8 + existsLabel.implicitHeight + 8 + okButton.height + 30
            startOpenAnimation()
            nameField.forceActiveFocus()
            nameField.selectAll()
        }
    }
}
