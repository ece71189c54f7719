import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import QtGraphicalEffects 1.0

// The documents as a grid of thumbnails under a toolbar. A click opens a
// document (or, on the item that makes one, a new document) and ends the
// viewer with 1; a long press starts selecting, and the toolbar then shares,
// copies or deletes the selection. Everything it does goes through the
// context object DocumentManager; the viewer itself decides nothing.
Rectangle {
    id: viewer
    objectName: "zAppDialog"
    color: "#E5E5E5"
    clip: true
    focus: false
    border.width: 0

    property bool isInSelectionMode: false
    property string createDocumentText: "Create Document"
    property string backButtonText: ""
    property string backButtonImageSource: ""
    property string documentDateFormat: "M/d/yy"
    property alias windowWidth: viewer.width
    property alias windowHeight: viewer.height
    property int titleFontSize: 12
    property int bodyFontSize: 12
    property int thumbNailWidth: 152
    property int thumbNailHeight: 152
    property int thumbNailTopMargin: 5
    property int thumbNailBottomMargin: 45
    property int thumbNailLeftMargin: 22
    property int thumbNailRightMargin: 22
    property alias deleteDocumentImageSource: deleteButton.iconSource
    property alias importDocumentImageSource: importButton.iconSource
    property alias shareDocumentImageSource: shareButton.iconSource
    property alias copyDocumentImageSource: copyButton.iconSource
    property alias windowTitleText: titleText.text
    property alias userPromptText: promptText.text
    property alias openingOverlayText: openingText.text
    property Component buttonStyle: KNPushButtonStyle {}
    property Component doneButtonStyle: KNPushButtonStyle {}
    property rect itemRect: Qt.rect(0, 0, 0, 0)

    readonly property bool hasManager: typeof DocumentManager !== "undefined" && DocumentManager !== null
    // How many documents are selected, as the document manager last said.
    property int selectedCount: 0

    signal importDocument()
    signal renameDocumentFailed()
    signal done(int result)

    function enterSelectionMode() {
        isInSelectionMode = true
    }

    function leaveSelectionMode() {
        if (!isInSelectionMode)
            return
        isInSelectionMode = false
        selectedCount = 0
        if (hasManager)
            DocumentManager.ClearSelectedDocuments()
    }

    function goBack() {
        if (isInSelectionMode)
            leaveSelectionMode()
        else
            done(-1)
    }

    Keys.onEscapePressed: goBack()

    // The manager's signals begin with a capital letter, which a
    // Connections handler cannot name: they are joined here and left again
    // before the viewer goes.
    function onSelectionCounted(count) {
        selectedCount = count
    }
    function onCurrentDocumentDeleted() {
        backButton.enabled = false
    }
    Component.onCompleted: {
        if (!hasManager)
            return
        DocumentManager.DocumentSelectionChanged.connect(onSelectionCounted)
        DocumentManager.CurrentDocumentDeleted.connect(onCurrentDocumentDeleted)
    }
    Component.onDestruction: {
        if (!hasManager)
            return
        DocumentManager.DocumentSelectionChanged.disconnect(onSelectionCounted)
        DocumentManager.CurrentDocumentDeleted.disconnect(onCurrentDocumentDeleted)
    }

    // ---- toolbar ----
    Rectangle {
        id: toolbar
        objectName: "documentToolbar"
        color: "#0066b0"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: toolbarRow.implicitHeight + 10

        RowLayout {
            id: toolbarRow
            anchors.fill: parent
            anchors.margins: 5
            spacing: 5

            Button {
                id: backButton
                objectName: "backButton"
                text: viewer.isInSelectionMode ? viewer.backButtonText : ""
                iconSource: viewer.isInSelectionMode ? "" : viewer.backButtonImageSource
                style: viewer.isInSelectionMode ? viewer.doneButtonStyle : viewer.buttonStyle
                onClicked: viewer.goBack()
            }
            Button {
                id: importButton
                objectName: "importButton"
                style: viewer.buttonStyle
                enabled: !viewer.isInSelectionMode
                onClicked: viewer.importDocument()
            }
            Item { Layout.fillWidth: true }
            Text {
                id: titleText
                objectName: "titleText"
                textFormat: Text.PlainText
                color: "white"
                font.bold: true
                font.pointSize: viewer.titleFontSize
            }
            Item { Layout.fillWidth: true }
            Button {
                id: shareButton
                objectName: "shareButton"
                style: viewer.buttonStyle
                enabled: viewer.isInSelectionMode && viewer.selectedCount === 1
                onClicked: {
                    var below = shareButton.mapToItem(viewer, 0, shareButton.height)
                    sharePrompt.attachPoint = Qt.point(below.x, below.y)
                    sharePrompt.visible = true
                }
            }
            Button {
                id: copyButton
                objectName: "copyButton"
                style: viewer.buttonStyle
                enabled: viewer.isInSelectionMode && viewer.selectedCount === 1
                onClicked: {
                    if (viewer.hasManager)
                        DocumentManager.CopySelectedDocuments()
                    viewer.leaveSelectionMode()
                }
            }
            Button {
                id: deleteButton
                objectName: "deleteButton"
                style: viewer.buttonStyle
                enabled: viewer.isInSelectionMode
                onClicked: {
                    var below = deleteButton.mapToItem(viewer, 0, deleteButton.height)
                    deletePrompt.attachPoint = Qt.point(below.x, below.y)
                    deletePrompt.visible = true
                }
            }
        }
    }

    // ---- prompt bar ----
    Rectangle {
        id: promptBar
        color: "#4385ba"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolbar.bottom
        height: promptText.implicitHeight + 10

        Text {
            id: promptText
            objectName: "promptText"
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            color: "white"
            font.pointSize: viewer.bodyFontSize
        }
    }

    // ---- the documents ----
    GridView {
        id: grid
        objectName: "documentGrid"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: promptBar.bottom
        anchors.bottom: parent.bottom
        clip: true
        cellWidth: viewer.thumbNailLeftMargin + viewer.thumbNailRightMargin + viewer.thumbNailWidth
        cellHeight: viewer.thumbNailTopMargin + viewer.thumbNailBottomMargin + viewer.thumbNailHeight
        model: viewer.hasManager ? DocumentManager.model : null

        add: Transition {
            NumberAnimation { properties: "opacity,scale"; from: 0; to: 1; duration: 500 }
        }
        remove: Transition {
            NumberAnimation { properties: "opacity,scale"; to: 0; duration: 500 }
        }
        displaced: Transition {
            SequentialAnimation {
                PauseAnimation { duration: 100 }
                NumberAnimation { properties: "x,y"; duration: 700; easing.type: Easing.OutQuad }
            }
        }

        delegate: Item {
            id: cell
            objectName: "documentCell"
            width: grid.cellWidth
            height: grid.cellHeight

            readonly property string documentName: name
            readonly property bool selected: isItemSelected
            readonly property bool selectable: isItemSelectable

            Item {
                id: thumbFrame
                objectName: "thumbnail"
                x: viewer.thumbNailLeftMargin
                y: viewer.thumbNailTopMargin
                width: viewer.thumbNailWidth
                height: viewer.thumbNailHeight

                // The effects lie under the thumbnail, which is always drawn
                // itself: where the scene graph cannot run effects (the
                // software renderer) the thumbnail still shows.
                DropShadow {
                    objectName: "thumbnailShadow"
                    anchors.fill: thumb
                    source: thumb
                    horizontalOffset: 3
                    verticalOffset: 3
                    radius: 12
                    samples: 24
                    color: isCurrentDocument ? "#FFF100" : "#80000000"
                    visible: !cell.selected
                }
                Glow {
                    objectName: "thumbnailGlow"
                    anchors.fill: thumb
                    source: thumb
                    color: "#0066b0"
                    radius: 10
                    spread: 0.2
                    visible: cell.selected && viewer.isInSelectionMode
                }
                Image {
                    id: thumb
                    anchors.fill: parent
                    source: imageSource
                    cache: false
                    fillMode: Image.PreserveAspectFit
                }

                SequentialAnimation on rotation {
                    objectName: "wobble"
                    running: cell.selected
                    loops: Animation.Infinite
                    NumberAnimation { to: 2; duration: 100 }
                    NumberAnimation { to: 0; duration: 100 }
                    NumberAnimation { to: -2; duration: 100 }
                    NumberAnimation { to: 0; duration: 100 }
                    onRunningChanged: if (!running) thumbFrame.rotation = 0
                }

                MouseArea {
                    objectName: "thumbnailArea"
                    anchors.fill: parent
                    onPressAndHold: {
                        if (!cell.selectable)
                            return
                        model.isItemSelected = !cell.selected
                        viewer.enterSelectionMode()
                    }
                    onClicked: {
                        if (viewer.isInSelectionMode) {
                            if (cell.selectable)
                                model.isItemSelected = !cell.selected
                            return
                        }
                        if (!cell.selectable) {
                            viewer.done(1)
                            if (viewer.hasManager)
                                DocumentManager.NewDocument()
                            return
                        }
                        var area = thumbFrame.mapToItem(viewer, 0, 0)
                        viewer.itemRect = Qt.rect(area.x, area.y, thumbFrame.width, thumbFrame.height)
                        openingOverlay.visible = true
                        openTimer.documentName = cell.documentName
                        openTimer.start()
                    }
                }
            }

            TextInput {
                id: nameField
                objectName: "documentName"
                anchors.top: thumbFrame.bottom
                anchors.topMargin: 4
                anchors.horizontalCenter: thumbFrame.horizontalCenter
                width: viewer.thumbNailWidth
                horizontalAlignment: TextInput.AlignHCenter
                font.pointSize: 12
                text: name
                readOnly: !cell.selectable || viewer.isInSelectionMode
                color: acceptableInput ? "black" : "red"
                // No character a file name cannot hold.
                validator: RegExpValidator { regExp: /[^?*\\\/:><|"]+/ }
                selectByMouse: true

                function restore() {
                    text = cell.documentName
                }

                onActiveFocusChanged: {
                    if (activeFocus)
                        selectAll()
                    else if (!acceptableInput)
                        restore()
                }
                onAccepted: {
                    if (text === cell.documentName)
                        return
                    var renamed = viewer.hasManager
                            && DocumentManager.RenameDocument(index, cell.documentName, text)
                    if (!renamed) {
                        restore()
                        viewer.renameDocumentFailed()
                    }
                }
            }
            Text {
                objectName: "documentDate"
                anchors.top: nameField.bottom
                anchors.horizontalCenter: thumbFrame.horizontalCenter
                visible: cell.selectable
                textFormat: Text.PlainText
                font.pointSize: 8
                text: cell.selectable ? Qt.formatDateTime(documentDate, viewer.documentDateFormat) : ""
            }
        }
    }

    // ---- opening a document ----
    Rectangle {
        id: openingOverlay
        objectName: "openingOverlay"
        visible: false
        color: "#0066b0"
        width: openingText.implicitWidth + 10
        height: openingText.implicitHeight + 10
        x: viewer.itemRect.x + (viewer.itemRect.width - width) / 2
        y: viewer.itemRect.y + (viewer.itemRect.height - height) / 2

        Text {
            id: openingText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            color: "white"
            font.pointSize: 15
        }
    }

    Timer {
        id: openTimer
        property string documentName: ""
        interval: 5
        onTriggered: {
            if (viewer.hasManager)
                DocumentManager.OpenDocument(documentName)
            viewer.done(1)
        }
    }

    // ---- confirmations ----
    ZAppConfirmationPopupPrompt {
        id: sharePrompt
        objectName: "sharePrompt"
        visible: false
        onConfirmed: {
            visible = false
            if (viewer.hasManager)
                DocumentManager.OpenSelectedDocumentIn(shareButton.mapToItem(viewer, 0, 0, shareButton.width,
                                                                             shareButton.height))
            viewer.leaveSelectionMode()
        }
        onCanceled: {
            visible = false
            if (viewer.hasManager)
                DocumentManager.CopySelectedDocumentToMyDocuments()
            viewer.leaveSelectionMode()
        }
    }
    ZAppConfirmationPopupPrompt {
        id: deletePrompt
        objectName: "confirmDeletePrompt"
        visible: false
        onConfirmed: {
            visible = false
            if (viewer.hasManager)
                DocumentManager.DeleteSelectedDocuments()
            viewer.leaveSelectionMode()
        }
        onCanceled: visible = false
    }
}
