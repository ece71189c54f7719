import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import com.Kinetra.SnapshotData 1.0
import "qrc:/Resources/QML"

// The journal: one snapshot at a time between the paging buttons, newest
// first, with save, print, copy, share and delete below. Deleting asks first;
// every deletion is reported through updateSnapshotCount(). The shared button
// look does not dim a disabled button, so the journal's buttons do it.
ZAppOverLay {
    // The view gives its root the focus when the window activates; the keys
    // belong to the dialog.
    onActiveFocusChanged: if (activeFocus) journal.forceActiveFocus()

    ZAppDialog {
        id: journal
        color: "#0066b0"

        property string saveSnapshotTooltip: ""
        property string printSnapshotTooltip: ""
        property string copySnapshotTooltip: ""
        property string deleteSnapshotTooltip: ""
        property string previousSnapshotTooltip: ""
        property string nextSnapshotTooltip: ""
        property string emptyJournal: ""
        property bool showingEmptyJournal: false

        readonly property int pictureWidth: 800
        readonly property int pictureHeight: 600
        readonly property int titleBarHeight: 35
        readonly property int margin: 10
        readonly property int spacing: 8
        readonly property int pagingWidth: 40
        readonly property int toolBarHeight: 30
        readonly property bool hasSnapshots: snapshots.count > 0

        signal updateSnapshotCount()

        SnapshotData {
            id: snapshotData
            objectName: "snapshotData"
        }

        ListModel {
            id: snapshots
        }

        function showEmptyJournal() {
            showingEmptyJournal = true
            emptySlideAnimation.start()
        }

        function deleteCurrent() {
            var index = pictureList.currentIndex
            if (index >= 0 && index < snapshots.count) {
                snapshots.remove(index)
                snapshotData.DeleteSnapshot(index)
            }
            if (snapshots.count === 0)
                showEmptyJournal()
            journal.updateSnapshotCount()
            confirmDeletePrompt.visible = false
        }

        Rectangle {
            id: panel
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: journal.titleBarHeight

            Button {
                id: previousButton
                objectName: "previousButton"
                x: journal.margin
                y: journal.margin + (journal.pictureHeight - height) / 2
                width: journal.pagingWidth
                height: 80
                text: "<"
                tooltip: journal.previousSnapshotTooltip
                enabled: journal.hasSnapshots && snapshots.count > 1 && pictureList.currentIndex > 0
                style: KNPushButtonStyle {}
                onClicked: pictureList.decrementCurrentIndex()
            }

            ListView {
                id: pictureList
                objectName: "pictureList"
                x: previousButton.x + previousButton.width + journal.spacing
                y: journal.margin
                width: journal.pictureWidth
                height: journal.pictureHeight
                clip: true
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                highlightMoveDuration: 400
                boundsBehavior: Flickable.StopAtBounds
                model: snapshots
                delegate: Rectangle {
                    objectName: "snapshotPicture"
                    width: journal.pictureWidth
                    height: journal.pictureHeight
                    color: "white"
                    property string source: model.source
                    Image {
                        anchors.fill: parent
                        source: model.source
                        sourceSize.width: model.pictureWidth
                        sourceSize.height: model.pictureHeight
                        fillMode: Image.PreserveAspectFit
                        // A number freed by a deletion may name a new picture later.
                        cache: false
                    }
                }
            }

            Button {
                id: nextButton
                objectName: "nextButton"
                x: pictureList.x + pictureList.width + journal.spacing
                y: previousButton.y
                width: journal.pagingWidth
                height: 80
                text: ">"
                tooltip: journal.nextSnapshotTooltip
                enabled: journal.hasSnapshots && snapshots.count > 1 &&
                         pictureList.currentIndex < snapshots.count - 1
                style: KNPushButtonStyle {}
                onClicked: pictureList.incrementCurrentIndex()
            }

            Rectangle {
                id: emptyFrame
                objectName: "emptyJournalFrame"
                visible: journal.showingEmptyJournal
                x: pictureList.x + (pictureList.width - width) / 2
                y: pictureList.y + (pictureList.height - height) / 2
                width: emptyText.implicitWidth + 60
                height: emptyText.implicitHeight + 40
                color: "#CC093C63"
                Text {
                    id: emptyText
                    objectName: "emptyJournalText"
                    anchors.centerIn: parent
                    text: journal.emptyJournal
                    color: "white"
                    font.pointSize: journal.bodyFontSize
                }
                // Slides in from above its place.
                transform: Translate {
                    id: emptySlide
                    y: 0
                }
                NumberAnimation {
                    id: emptySlideAnimation
                    target: emptySlide
                    property: "y"
                    from: -80
                    to: 0
                    duration: 450
                }
            }

            // The tools take the width under the picture and the next button.
            // Where their texts are longer (German, French ...), each button
            // gives up width in proportion and its text shrinks to fit, so no
            // button runs past the dialog's edge.
            Row {
                id: toolBar
                objectName: "journalToolBar"
                x: pictureList.x
                y: pictureList.y + pictureList.height + journal.spacing
                height: journal.toolBarHeight
                spacing: journal.spacing
                readonly property real room: nextButton.x + nextButton.width - x
                // A button's natural width: its text in the buttons' font and
                // the 15 pixels each side (never below the style's 60).
                FontMetrics {
                    id: toolFont
                    font.pointSize: 11
                }
                function naturalWidth(text) {
                    return Math.max(60, Math.ceil(toolFont.advanceWidth(text)) + 30)
                }
                // The part of its natural width each button keeps: 1 while they fit.
                readonly property real share: {
                    var texts = 0
                    var shown = 0
                    var buttons = [saveButton, printButton, copyButton, shareButton, deleteButton]
                    for (var i = 0; i < buttons.length; ++i) {
                        if (buttons[i].visible) {
                            texts += naturalWidth(buttons[i].text)
                            ++shown
                        }
                    }
                    var free = room - Math.max(0, shown - 1) * spacing
                    return texts > free && texts > 0 ? Math.max(0, free) / texts : 1
                }
                Button {
                    id: saveButton
                    objectName: "saveButton"
                    width: toolBar.share < 1 ? Math.floor(toolBar.naturalWidth(text) * toolBar.share) : implicitWidth
                    text: journal.saveSnapshotTooltip
                    tooltip: journal.saveSnapshotTooltip
                    visible: Qt.platform.os !== "ios"
                    enabled: journal.hasSnapshots
                    style: KNPushButtonStyle { shrinkText: true }
                    onClicked: snapshotData.SaveSnapshot(pictureList.currentIndex)
                }
                Button {
                    id: printButton
                    objectName: "printButton"
                    width: toolBar.share < 1 ? Math.floor(toolBar.naturalWidth(text) * toolBar.share) : implicitWidth
                    text: journal.printSnapshotTooltip
                    tooltip: journal.printSnapshotTooltip
                    visible: Qt.platform.os !== "ios"
                    enabled: journal.hasSnapshots
                    style: KNPushButtonStyle { shrinkText: true }
                    onClicked: snapshotData.PrintSnapshot(pictureList.currentIndex)
                }
                Button {
                    id: copyButton
                    objectName: "copyButton"
                    width: toolBar.share < 1 ? Math.floor(toolBar.naturalWidth(text) * toolBar.share) : implicitWidth
                    text: journal.copySnapshotTooltip
                    tooltip: journal.copySnapshotTooltip
                    visible: Qt.platform.os !== "ios"
                    enabled: journal.hasSnapshots
                    style: KNPushButtonStyle { shrinkText: true }
                    onClicked: snapshotData.CopySnapshotToClipboard(pictureList.currentIndex)
                }
                Button {
                    id: shareButton
                    objectName: "shareButton"
                    width: toolBar.share < 1 ? Math.floor(toolBar.naturalWidth(text) * toolBar.share) : implicitWidth
                    text: "Share"
                    visible: Qt.platform.os === "ios"
                    enabled: journal.hasSnapshots
                    style: KNPushButtonStyle { shrinkText: true }
                    onClicked: snapshotData.ShareSnapshot(pictureList.currentIndex)
                }
                Button {
                    id: deleteButton
                    objectName: "deleteButton"
                    width: toolBar.share < 1 ? Math.floor(toolBar.naturalWidth(text) * toolBar.share) : implicitWidth
                    text: journal.deleteSnapshotTooltip
                    tooltip: journal.deleteSnapshotTooltip
                    enabled: journal.hasSnapshots
                    style: KNPushButtonStyle { shrinkText: true }
                    onClicked: {
                        var corner = deleteButton.mapToItem(journal, 0, 0)
                        confirmDeletePrompt.attachPoint = Qt.point(corner.x, corner.y - confirmDeletePrompt.menuHeight - 4)
                        confirmDeletePrompt.visible = true
                    }
                }
            }
        }

        ZAppConfirmationPopupPrompt {
            id: confirmDeletePrompt
            objectName: "confirmDeletePrompt"
            visible: false
            onConfirmed: journal.deleteCurrent()
            onCanceled: visible = false
        }

        onOpenAnimationStopped: {
            if (snapshots.count === 0) {
                showEmptyJournal()
            } else {
                pictureList.positionViewAtEnd()
                pictureList.currentIndex = snapshots.count - 1
            }
        }

        onVisibleChanged: {
            if (!visible)
                return
            confirmDeletePrompt.visible = false
            snapshots.clear()
            for (var i = 0; i < snapshotData.GetSnapshotCount(); ++i)
                snapshots.append({ "source": snapshotData.GetSnapshot(i),
                                   "pictureWidth": journal.pictureWidth,
                                   "pictureHeight": journal.pictureHeight })
            desiredWidth = journal.margin * 2 + journal.pagingWidth * 2 + journal.spacing * 2 + journal.pictureWidth
            desiredHeight = journal.titleBarHeight + journal.margin * 2 + journal.pictureHeight + journal.spacing +
                            journal.toolBarHeight
            startOpenAnimation()
        }
    }
}
