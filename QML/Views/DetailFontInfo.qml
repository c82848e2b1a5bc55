pragma ComponentBehavior: Bound
import QtQuick
import ".."
import "../Components"
import Kernova

// The family detail view's Font Details tab: the file's names, licence and
// embedding, its OpenType features and the documents beside it.
Flickable {
    id: info
    property var view: null
    readonly property var d: view ? view.comprehensiveDetails : ({})
    readonly property var docs: view ? view.companionDocuments : []
    readonly property var features: view ? view.detailedFeatures : []
    readonly property var selectedDoc: docs.length > 0 && view ? docs[Math.min(view.selectedDocumentIndex, docs.length - 1)] : null
    contentHeight: column.height + 24
    clip: true

    function value(key) {
        var v = d[key]
        return v === undefined || v === null || String(v).length === 0 ? "-" : String(v)
    }

    component Card: Rectangle {
        id: card
        default property alias content: inner.data
        property string title: ""
        width: parent ? parent.width : 0
        height: inner.height + 44
        radius: Theme.radiusLg
        color: Theme.bgCard
        border.width: 1
        border.color: Theme.borderColor
        Text {
            textFormat: Text.PlainText
            x: 14; y: 12
            text: card.title
            color: Theme.textPrimary
            font { family: Theme.fontUi; pixelSize: 14; bold: true }
        }
        Column { id: inner; x: 14; y: 36; width: parent.width - 28; spacing: 6 }
    }

    component InfoLine: Row {
        property string label: ""
        property string text: ""
        spacing: 8
        Text { textFormat: Text.PlainText; width: 150; text: parent.label; color: Theme.textMuted; font { family: Theme.fontUi; pixelSize: 12 } }
        Text { textFormat: Text.PlainText; width: 260; text: parent.text; elide: Text.ElideRight; maximumLineCount: 1; color: Theme.textPrimary; font { family: Theme.fontUi; pixelSize: 12 } }
    }

    Column {
        id: column
        x: 16; y: 12
        width: info.width - 32
        spacing: 12

        Card {
            title: info.value("family") + "  \u2022 " + info.value("subfamily")
            Text { textFormat: Text.PlainText; text: info.value("filePath"); color: Theme.textSecondary; font { family: Theme.fontUi; pixelSize: 12 } }
            Row {
                spacing: 6
                DetailPill { text: info.value("format") }
                DetailPill {
                    accent: true
                    text: (String(info.d.licenseCategory).toLowerCase() === "opensource" ? "\u2713 " : "\u00a7 ")
                          + (info.d.licenseCategoryTitle || "Standard License")
                }
                DetailButton {
                    text: "Copy path"
                    onClicked: { info.view.copyText(info.value("filePath")); info.view.toast("Font path copied to clipboard") }
                }
                DetailButton {
                    text: "Show in folder"
                    onClicked: App.catalogModel.revealInExplorer(info.d.filePath)
                }
            }
        }

        Card {
            title: "Font file information"
            Row {
                spacing: 24
                Column {
                    spacing: 4
                    InfoLine { label: "Font Family"; text: info.value("family") }
                    InfoLine { label: "Font Subfamily"; text: info.value("subfamily") }
                    InfoLine { label: "Full Name"; text: info.value("fullName") }
                    InfoLine { label: "PostScript Name"; text: info.value("postscriptName") }
                    InfoLine { label: "Format"; text: info.value("format") }
                    InfoLine { label: "Units Per Em"; text: info.d.unitsPerEm ? info.d.unitsPerEm + " UPM" : "-" }
                    InfoLine { label: "Total Glyphs"; text: info.value("glyphCount") }
                    InfoLine { label: "Version"; text: info.value("version") }
                    InfoLine { label: "Unique ID"; text: info.value("uniqueId") }
                }
                Column {
                    spacing: 4
                    InfoLine { label: "Designer"; text: info.value("designer") }
                    InfoLine { label: "Designer URL"; text: info.value("designerUrl") }
                    InfoLine { label: "Foundry / Vendor"; text: info.value("foundry") }
                    InfoLine { label: "Vendor URL"; text: info.value("vendorUrl") }
                    InfoLine { label: "File Size"; text: info.value("fileSizeFormatted") }
                    InfoLine { label: "Preferred Family"; text: info.value("preferredFamily") }
                    InfoLine { label: "Preferred Subfamily"; text: info.value("preferredSubfamily") }
                    InfoLine { label: "Copyright"; text: info.value("copyright") }
                    InfoLine { label: "File Path"; text: info.value("filePath") }
                }
            }
        }

        Card {
            objectName: "featuresCard"
            title: "OpenType features"
            Text {
                textFormat: Text.PlainText
                text: info.features.length > 0
                      ? "(" + info.features.length + " layout features detected in GSUB & GPOS tables)"
                      : "No advanced OpenType GSUB/GPOS layout features in this font."
                color: Theme.textMuted
                font { family: Theme.fontUi; pixelSize: 12 }
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: info.features
                    delegate: Rectangle {
                        id: featureTile
                        required property var modelData
                        width: 120; height: 78; radius: Theme.radiusMd
                        color: Theme.bgSubtle
                        border.width: 1; border.color: Theme.borderSubtle
                        Column {
                            anchors.centerIn: parent
                            spacing: 2
                            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: featureTile.modelData.glyph; color: Theme.textPrimary
                                   font { family: info.view ? info.view.activeLoadedFamily : Theme.fontUi; pixelSize: 22 } }
                            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; width: 110; elide: Text.ElideRight
                                   horizontalAlignment: Text.AlignHCenter; text: featureTile.modelData.name; color: Theme.textSecondary
                                   font { family: Theme.fontUi; pixelSize: 10 } }
                            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: featureTile.modelData.tag; color: Theme.textMuted
                                   font { family: "monospace"; pixelSize: 10 } }
                        }
                    }
                }
            }
        }

        Card {
            title: "Licence"
            Text { textFormat: Text.PlainText; text: info.d.licenseCategoryTitle || "Standard License"; color: Theme.textPrimary; font { family: Theme.fontUi; pixelSize: 13; bold: true } }
            Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: info.d.embeddingPermission || "Installable Embedding"; color: Theme.textSecondary; font { family: Theme.fontUi; pixelSize: 12 } }
            Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: info.d.license || "No license description found in font file."; color: Theme.textSecondary; font { family: Theme.fontUi; pixelSize: 12 } }
            Row {
                visible: !!info.d.licenseUrl
                spacing: 8
                Text { textFormat: Text.PlainText; text: info.d.licenseUrl || ""; color: Theme.colorAccentText; font.family: Theme.fontUi; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                DetailButton { text: "Copy"; onClicked: { info.view.copyText(info.d.licenseUrl); info.view.toast("License URL copied to clipboard") } }
            }
        }

        Card {
            objectName: "documentsCard"
            title: "Companion documents"
            Text {
                textFormat: Text.PlainText
                text: info.docs.length > 0 ? "(" + info.docs.length + " files detected)"
                      : "No external license text documents (.txt, .md) found in this font's directory."
                color: Theme.textMuted
                font { family: Theme.fontUi; pixelSize: 12 }
            }
            Text {
                visible: info.docs.length === 0
                text: "All metadata and license classification shown above are extracted directly from the font file's metadata."
                color: Theme.textMuted
                font { family: Theme.fontUi; pixelSize: 12 }
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: info.docs
                    delegate: DetailButton {
                        required property int index
                        required property var modelData
                        checked: info.view.selectedDocumentIndex === index
                        text: (modelData.type === "license" ? "LIC" : modelData.type === "readme" ? "DOC" : "TXT")
                              + "  " + modelData.fileName + "  " + (modelData.fileSizeFormatted || "")
                        onClicked: info.view.selectedDocumentIndex = index
                    }
                }
            }
            Text { textFormat: Text.PlainText; visible: info.selectedDoc !== null; text: info.selectedDoc ? info.selectedDoc.filePath || "" : ""; color: Theme.textMuted; font { family: Theme.fontUi; pixelSize: 11 } }
            DetailButton {
                visible: info.selectedDoc !== null
                text: "Copy Document"
                onClicked: { info.view.copyText(info.selectedDoc.content || ""); info.view.toast("Document copied to clipboard") }
            }
            Text {
                textFormat: Text.PlainText
                visible: info.selectedDoc !== null
                width: parent.width
                wrapMode: Text.Wrap
                text: info.selectedDoc ? String(info.selectedDoc.content || "").substring(0, 6000) : ""
                color: Theme.textSecondary
                font { family: "monospace"; pixelSize: 11 }
            }
        }
    }
}
