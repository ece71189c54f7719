import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import com.Kinetra.SkytetherDialogData 1.0
import "qrc:/Resources/QML"

// The wireless devices found, refreshed every 1500 ms; a click connects the
// row 200 ms later and ends with -1 (connected) or 12344321 (failed). While
// the list is empty it says that the search goes on, and after three
// refreshes (4.5 s) that nothing was found.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) chooser.forceActiveFocus()

    ZAppDialog {
        id: chooser
        color: "#0066b0"

        property string connecting: ""
        property string searching: ""
        property string nothingFound: ""
        property bool isConnecting: false
        property var deviceNames: []
        // Refreshes since the dialog opened, counted up to the last that matters.
        property int refreshes: 0
        readonly property int refreshesBeforeNothingFound: 3

        SkytetherDialogData {
            id: skytetherData
            objectName: "skytetherData"
            Component.onCompleted: chooser.refresh()
        }

        function refresh() {
            var keep = deviceList.currentIndex
            skytetherData.UpdateDeviceList()
            var names = []
            for (var i = 0; i < skytetherData.GetDeviceCount(); ++i)
                names.push(skytetherData.GetDevicePortName(i))
            deviceNames = names
            deviceList.currentIndex = keep < names.length ? keep : -1
            if (refreshes <= refreshesBeforeNothingFound)
                ++refreshes
        }

        function choose(row) {
            refreshTimer.stop()
            deviceList.currentIndex = row
            isConnecting = true
            closeButtonEnabled = false
            connectTimer.row = row
            connectTimer.start()
        }

        Timer {
            id: refreshTimer
            objectName: "refreshTimer"
            interval: 1500
            repeat: true
            running: chooser.visible && !chooser.isConnecting
            onTriggered: chooser.refresh()
        }
        Timer {
            id: connectTimer
            property int row: -1
            interval: 200
            onTriggered: {
                var connected = skytetherData.ConnectToSkytether(row)
                chooser.close(connected ? -1 : SkytetherDialogData.FailedToConnect)
            }
        }

        Rectangle {
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Text {
                    text: skytetherData.GetTitleString()
                    color: "white"
                    font.bold: true
                    font.pointSize: chooser.bodyFontSize
                }
                Rectangle {
                    color: "white"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListView {
                        id: deviceList
                        objectName: "deviceList"
                        anchors.fill: parent
                        clip: true
                        model: chooser.deviceNames
                        currentIndex: -1
                        enabled: !chooser.isConnecting
                        delegate: Rectangle {
                            objectName: "deviceRow" + index
                            width: deviceList.width
                            height: 30
                            color: ListView.isCurrentItem ? "#F8A945" : "#FFE7C4"
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 8
                                text: modelData
                                // Devices name themselves: shown as given.
                                textFormat: Text.PlainText
                                color: "#3B5C96"
                                font.pointSize: chooser.bodyFontSize
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: chooser.choose(index)
                            }
                        }
                    }
                    // While nothing is listed: the search goes on, or found nothing.
                    Text {
                        objectName: "emptyListNote"
                        visible: deviceList.count === 0
                        anchors.fill: parent
                        anchors.margins: 12
                        text: chooser.refreshes > chooser.refreshesBeforeNothingFound
                              ? chooser.nothingFound : chooser.searching
                        color: "#3B5C96"
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pointSize: chooser.bodyFontSize
                    }
                }
            }
            Rectangle {
                objectName: "connectingPanel"
                visible: chooser.isConnecting
                anchors.centerIn: parent
                width: connectingLabel.implicitWidth + 40
                height: connectingLabel.implicitHeight + 30
                color: "#CC093C63"
                Text {
                    id: connectingLabel
                    anchors.centerIn: parent
                    text: chooser.connecting
                    color: "white"
                    font.pointSize: chooser.bodyFontSize
                }
            }
        }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 360
            desiredHeight = 400
            startOpenAnimation()
        }
    }
}
