import QtQuick 2.4

// The dimming layer every dialog file has as its root; the dialog view sizes
// it to the owner window.
Rectangle {
    objectName: "zAppOverLay"
    color: "#BE000000"
    clip: true
    visible: true
    x: 0
    y: 0
    width: 1
    height: 1
}
