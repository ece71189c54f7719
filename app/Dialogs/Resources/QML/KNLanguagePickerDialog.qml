import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// The language of the next start, from a drop-down list; OK (1) keeps the
// list's choice, Cancel ends with -1.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) languageBox.forceActiveFocus()

    ZAppDialog {
        id: languageBox
        color: "#0066b0"

        property alias noteText: noteLabel.text
        property alias okButtonText: okButton.text
        property alias cancelButtonText: cancelButton.text
        property bool accepted: false

        onDone: if (accepted && KNLanguagePickerData) KNLanguagePickerData.ChooseLanguage(languageList.currentIndex)

        Rectangle {
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                ComboBox {
                    id: languageList
                    objectName: "languageList"
                    Layout.fillWidth: true
                    model: {
                        var names = []
                        if (KNLanguagePickerData) {
                            for (var i = 0; i < KNLanguagePickerData.GetNumberOfLanguages(); ++i)
                                names.push(KNLanguagePickerData.GetLanguageString(i))
                        }
                        return names
                    }
                    currentIndex: KNLanguagePickerData ? KNLanguagePickerData.GetCurrentLanguageIndex() : -1
                }
                Text {
                    id: noteLabel
                    color: "white"
                    wrapMode: Text.WordWrap
                    font.pointSize: languageBox.bodyFontSize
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
                        onClicked: {
                            languageBox.accepted = true
                            languageBox.close(1)
                        }
                    }
                    Button {
                        id: cancelButton
                        objectName: "cancelButton"
                        style: KNPushButtonStyle {}
                        onClicked: languageBox.close(-1)
                    }
                }
            }
        }
        KNTextHeight { id: noteMeasure; source: noteLabel }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 380
            desiredHeight = 35 + 20 + languageList.height + 10 + Math.max(40, noteMeasure.heightAt(desiredWidth - 20)) + 10 + okButton.height + 20
            startOpenAnimation()
        }
    }
}
