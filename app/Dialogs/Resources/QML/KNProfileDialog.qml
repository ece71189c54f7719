import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// Ten profile buttons in two rows of five; button i ends with i.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) profileBox.forceActiveFocus()

    ZAppDialog {
        id: profileBox
        color: "#0066b0"

        // The marked button; none when the current profile is not among the ten.
        property int marked: KNProfilePickerData ? KNProfilePickerData.GetCurrentProfileIndex() : -1

        Rectangle {
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35
            Grid {
                id: grid
                anchors.centerIn: parent
                columns: 5
                spacing: 10
                Repeater {
                    model: 10
                    delegate: Button {
                        objectName: "profileButton" + index
                        text: (index + 1).toString()
                        checkable: true
                        checked: index === profileBox.marked
                        iconSource: KNProfilePickerData ? KNProfilePickerData.GetIconString(index) : ""
                        width: 96
                        height: 72
                        onClicked: {
                            checked = true
                            profileBox.marked = index
                            if (KNProfilePickerData)
                                KNProfilePickerData.SetCurrentProfileIndex(index)
                            profileBox.close(index)
                        }
                    }
                }
            }
        }
        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 5 * 96 + 4 * 10 + 40
            desiredHeight = 35 + 2 * 72 + 10 + 40
            startOpenAnimation()
        }
    }
}
