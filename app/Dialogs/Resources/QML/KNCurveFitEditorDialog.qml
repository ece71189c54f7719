import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/Resources/QML"

// One curve fit of the game's graph: its equation and status, a row per
// parameter (initial value, lock, fitted value and uncertainty), the term
// count or the formula where the fit has one, the results and the label's
// visibility. Everything is read from and written to KNCurveFitEditorData;
// Close ends with 1.
ZAppOverLay {
    onActiveFocusChanged: if (activeFocus) editorBox.forceActiveFocus()

    ZAppDialog {
        id: editorBox
        color: "#0066b0"

        property string closeText: "Close"
        // Every binding below reads the revision, so each row reads again
        // after any change of the fit.
        readonly property int revision: KNCurveFitEditorData ? KNCurveFitEditorData.Revision : 0
        readonly property int rowHeight: 30

        Rectangle {
            id: panel
            color: "#4385ba"
            anchors.fill: parent
            anchors.topMargin: 35

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6

                Text {
                    objectName: "equationText"
                    text: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.Name + ":  " + KNCurveFitEditorData.Equation : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.bold: true
                    font.pointSize: editorBox.bodyFontSize
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "statusText"
                    text: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.Status : ""
                    color: "#FFE7C4"
                    font.pointSize: editorBox.bodyFontSize - 2
                }

                GridLayout {
                    id: table
                    objectName: "parameterTable"
                    columns: 5
                    columnSpacing: 10
                    rowSpacing: 4
                    Layout.fillWidth: true

                    Text { text: "Parameter"; color: "white"; font.bold: true; font.pointSize: editorBox.bodyFontSize }
                    Text { text: "Initial value"; color: "white"; font.bold: true; font.pointSize: editorBox.bodyFontSize }
                    Text { text: "Locked"; color: "white"; font.bold: true; font.pointSize: editorBox.bodyFontSize }
                    Text { text: "Fitted"; color: "white"; font.bold: true; font.pointSize: editorBox.bodyFontSize }
                    Text { text: "±"; color: "white"; font.bold: true; font.pointSize: editorBox.bodyFontSize }

                    Repeater {
                        objectName: "parameterRows"
                        model: KNCurveFitEditorData ? KNCurveFitEditorData.ParameterCount * 5 : 0
                        delegate: Item {
                            readonly property int row: Math.floor(index / 5)
                            readonly property int column: index % 5
                            Layout.preferredHeight: editorBox.rowHeight
                            Layout.preferredWidth: column === 1 ? 130 : (column === 2 ? 60 : 110)
                            Layout.fillWidth: column === 0

                            Text {
                                visible: column === 0
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                text: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.GetAbbreviation(row) + "  " + KNCurveFitEditorData.GetParameterName(row) : ""
                                textFormat: Text.PlainText
                                color: "white"
                                elide: Text.ElideRight
                                font.pointSize: editorBox.bodyFontSize
                            }
                            TextField {
                                objectName: column === 1 ? "initialValue" + row : ""
                                visible: column === 1
                                enabled: visible
                                anchors.fill: parent
                                text: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.GetInitialValue(row) : ""
                                font.pointSize: editorBox.bodyFontSize
                                // A refused number goes back to the value in force.
                                onEditingFinished: {
                                    if (!KNCurveFitEditorData.SetInitialValue(row, text))
                                        text = KNCurveFitEditorData.GetInitialValue(row)
                                }
                            }
                            CheckBox {
                                objectName: column === 2 ? "locked" + row : ""
                                visible: column === 2
                                enabled: visible
                                anchors.centerIn: parent
                                checked: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.IsLocked(row) : false
                                onClicked: KNCurveFitEditorData.SetLocked(row, checked)
                            }
                            Text {
                                objectName: column === 3 ? "fitted" + row : (column === 4 ? "uncertainty" + row : "")
                                visible: column >= 3
                                anchors.verticalCenter: parent.verticalCenter
                                text: editorBox.revision, !KNCurveFitEditorData ? ""
                                      : column === 3 ? KNCurveFitEditorData.GetFittedValue(row) : KNCurveFitEditorData.GetUncertainty(row)
                                color: "white"
                                font.pointSize: editorBox.bodyFontSize
                            }
                        }
                    }
                }

                RowLayout {
                    visible: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.TermsAdjustable : false
                    spacing: 8
                    Text { text: "Terms"; color: "white"; font.pointSize: editorBox.bodyFontSize }
                    SpinBox {
                        objectName: "termsBox"
                        minimumValue: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.MinimumTerms : 1
                        maximumValue: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.MaximumTerms : 1
                        value: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.CountOfTerms : 1
                        onEditingFinished: KNCurveFitEditorData.SetCountOfTerms(value)
                    }
                }

                RowLayout {
                    visible: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.UserDefined : false
                    spacing: 8
                    Layout.fillWidth: true
                    Text { text: "Formula"; color: "white"; font.pointSize: editorBox.bodyFontSize }
                    TextField {
                        objectName: "formulaField"
                        Layout.fillWidth: true
                        text: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.Equation : ""
                        font.pointSize: editorBox.bodyFontSize
                        onEditingFinished: {
                            if (!KNCurveFitEditorData.SetUserExpression(text))
                                text = KNCurveFitEditorData.Equation
                        }
                    }
                }

                Repeater {
                    objectName: "resultLines"
                    model: KNCurveFitEditorData ? KNCurveFitEditorData.Results : []
                    delegate: Text {
                        text: modelData
                        textFormat: Text.PlainText
                        color: "white"
                        font.pointSize: editorBox.bodyFontSize
                    }
                }

                RowLayout {
                    spacing: 6
                    CheckBox {
                        objectName: "labelShown"
                        checked: editorBox.revision, KNCurveFitEditorData ? KNCurveFitEditorData.LabelShown : false
                        onClicked: KNCurveFitEditorData.SetLabelShown(checked)
                    }
                    Text {
                        text: "Show the label on the graph"
                        color: "white"
                        font.pointSize: editorBox.bodyFontSize
                    }
                }

                Item { Layout.fillHeight: true }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 10
                    Button {
                        objectName: "resetButton"
                        text: "Reset"
                        style: KNPushButtonStyle {}
                        onClicked: KNCurveFitEditorData.ResetParameters()
                    }
                    Button {
                        objectName: "fitButton"
                        text: "Fit"
                        enabled: editorBox.revision, KNCurveFitEditorData ? !KNCurveFitEditorData.Running : false
                        style: KNPushButtonStyle {}
                        onClicked: KNCurveFitEditorData.Fit()
                    }
                    Button {
                        objectName: "closeEditorButton"
                        text: editorBox.closeText
                        style: KNPushButtonStyle {}
                        onClicked: editorBox.close(1)
                    }
                }
            }
        }

        onVisibleChanged: {
            if (!visible)
                return
            desiredWidth = 720
            // Title, equation and status, the table's heading and rows, the
            // results, the label's box and the buttons.
            var rows = KNCurveFitEditorData ? KNCurveFitEditorData.ParameterCount : 0
            var results = KNCurveFitEditorData ? KNCurveFitEditorData.Results.length : 0
            desiredHeight = 35 + 20 + 60 + (editorBox.rowHeight + 4) * (1 + rows) + 28 * (results + 1) + 70
            startOpenAnimation()
        }
    }
}
