import QtQuick 2.4

// The height a dialog's text takes once wrapped at the width it will have.
// A dialog opens from a width of one pixel, so the shown text is still
// squeezed to a word a line when the dialog works out its height.
Text {
    property Item source
    visible: false
    wrapMode: Text.WordWrap
    text: source ? source.text : ""
    font: source ? source.font : Qt.font({})

    function heightAt(textWidth) {
        width = Math.max(1, textWidth)
        return paintedHeight
    }
}
