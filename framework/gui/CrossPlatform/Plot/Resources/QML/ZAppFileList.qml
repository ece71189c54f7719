import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1

// Picks one of the document manager's importable files; the import button
// emits importFile(name) and ends the dialog with 1.
ZAppDialog {
    id: fileList
    visible: false
    clip: true
    color: "#0066b0"

    property alias importFileButtonText: importButton.text
    property Component importButtonStyle: KNPushButtonStyle {}

    signal importFile(string fileName)
    signal clearFileModel()

    onClearFileModel: fileModel.clear()

    ListModel { id: fileModel }

    FontMetrics {
        id: rowMetrics
        font.pointSize: fileList.bodyFontSize
    }

    Rectangle {
        color: "#4385ba"
        anchors.fill: parent
        anchors.topMargin: 35

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10

            Rectangle {
                color: "white"
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListView {
                    id: listView
                    objectName: "fileListView"
                    anchors.fill: parent
                    clip: true
                    model: fileModel
                    currentIndex: -1
                    delegate: Rectangle {
                        width: listView.width
                        height: rowMetrics.height + 10
                        color: ListView.isCurrentItem ? "#F8A945" : "#FFE7C4"
                        Text {
                            objectName: "fileNameText"
                            anchors.centerIn: parent
                            // A file name is shown as it is, never read as markup.
                            textFormat: Text.PlainText
                            text: name
                            color: "#3B5C96"
                            font.pointSize: fileList.bodyFontSize
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: listView.currentIndex = (listView.currentIndex === index) ? -1 : index
                        }
                    }
                }
            }
            Button {
                id: importButton
                objectName: "importButton"
                text: qsTr("")
                style: fileList.importButtonStyle
                enabled: listView.currentIndex >= 0
                Layout.alignment: Qt.AlignRight
                onClicked: {
                    fileList.importFile(fileModel.get(listView.currentIndex).name)
                    fileList.close(1)
                }
            }
        }
    }

    onVisibleChanged: {
        if (!visible)
            return
        if (typeof DocumentManager !== "undefined" && DocumentManager) {
            var names = DocumentManager.GetImportDocumentNames()
            for (var i = 0; i < names.length; ++i)
                fileModel.append({ "name": names[i] })
        }
        listView.positionViewAtEnd()
        desiredWidth = 400
        desiredHeight = 300
        startOpenAnimation()
    }
}
