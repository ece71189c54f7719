import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3

// The push-button look of the dialogs: white-bordered blue buttons with
// their text 15 pixels in from each side. The button that has the keyboard
// (reached with Tab) wears a thicker border, so a player on the keyboard
// sees where Space will go. A disabled button is drawn faded, so that
// nobody clicks it and wonders why nothing happens. A button given less
// than its natural width shrinks its text to fit when shrinkText is set.
ButtonStyle {
    property bool shrinkText: false
    padding.left: 15
    padding.right: 15
    background: Rectangle {
        implicitWidth: 60
        implicitHeight: 26
        border.color: "white"
        border.width: control.activeFocus ? 3 : 1
        color: control.pressed ? "#004c85" : "#0066b0"
        opacity: control.enabled ? 1.0 : 0.4
    }
    label: Text {
        text: control.text
        color: "white"
        font.pointSize: 11
        fontSizeMode: shrinkText ? Text.HorizontalFit : Text.FixedSize
        minimumPointSize: 6
        opacity: control.enabled ? 1.0 : 0.5
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
