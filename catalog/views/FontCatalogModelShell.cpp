// What the views ask of the desktop and of the view settings: showing a file
// in the file manager, the clipboard, the line height of a text document,
// dragging font files out to other applications, and the record of a font
// used by a design application.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/FaceFiles.h"

#include "catalog/activation/ActivationSupport.h"
#include "db/FontDatabase.h"
#include "platform/FileManagerReveal.h"
#include "platform/Logger.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QPointer>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QQuickTextDocument>
#include <QReadLocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using Kernova::CatalogActivation::utf8;

void FontCatalogModel::setFileManagerReveal(std::shared_ptr<const Kernova::Platform::FileManagerReveal> reveal)
{
    desktop.setFileManagerReveal(std::move(reveal));
}

// The notice comes from a callback passed to the reveal call, which emits it as a warning toast
// naming the folder. An empty path returns before the file manager is asked.
void FontCatalogModel::revealInExplorer(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    // The callback holds a guarded pointer rather than this, because it may run after the model
    // has been destroyed; it then does nothing.
    const QPointer<FontCatalogModel> self(this);
    desktop.fileManager().reveal(faceFilePath(filePath), [self](const QString& folder) {  // a collection face's file
        if (self)
            emit self->folderSyncToast(Kernova::Platform::FileManagerReveal::notShownMessage(folder),
                                       QStringLiteral("warning"), QStringLiteral("warning"));
    });
}

// An empty text returns early, so copying nothing leaves what the clipboard already holds.
void FontCatalogModel::copyToClipboard(const QString& text)
{
    if (text.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

// Proportional line height belongs to each block's format, so the multiplier is written to every
// block the document has now.
void FontCatalogModel::setDocumentLineHeight(QQuickTextDocument* quickDoc, double multiplier)
{
    if (!quickDoc || !quickDoc->textDocument())
        return;
    QTextDocument* doc = quickDoc->textDocument();
    // The finite test must come before the clamp, since clamping NaN gives NaN back. NaN or
    // infinity becomes 1.0, while 9 becomes 4.0 and 0.1 becomes 0.5.
    const double m = std::clamp(std::isfinite(multiplier) ? multiplier : 1.0, 0.5, 4.0);
    for (QTextBlock block = doc->begin(); block != doc->end(); block = block.next()) {
        // Starting from the block's own format keeps its alignment, margins and indent, because
        // setBlockFormat replaces the whole format.
        QTextBlockFormat format = block.blockFormat();
        // ProportionalHeight takes a percentage, so a multiplier of 1.5 is passed as 150.
        format.setLineHeight(m * 100.0, QTextBlockFormat::ProportionalHeight);
        QTextCursor cursor(block);
        cursor.setBlockFormat(format);
    }
}

namespace {

// Shared by dragContents, which measures the label, and startDrag, which paints it. With two
// different fonts the shortened text would no longer fit the width it was cut for.
QFont dragLabelFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    return font;
}

}  // namespace

// The drag image's card colours: the theme's surface, accent and text.
void FontCatalogModel::setDragColors(const QColor& surface, const QColor& accent, const QColor& text)
{
    // The order in the braces must match the fields of DragColors, which startDrag reads back by
    // name when it paints the card.
    desktop.setDragColors({surface, accent, text});
}

// Gathers paths while the rows are held, then checks the disk after they are released. A negative
// row means the selection; a row past the end gives no paths and so no urls.
FontCatalogModel::DragContents FontCatalogModel::dragContents(int row) const
{
    QStringList paths;
    QString labelFamily;
    {
        auto lists = rowStore.read();
        // Adds the row's own file first and then those of its styles, skipping empty paths and
        // ones already listed, so the first mention sets the order.
        const auto addRow = [&paths](const FontItem& item) {
            if (!item.filePath.isEmpty() && !paths.contains(item.filePath))
                paths << item.filePath;
            for (const FontStyleItem& s : item.styles)
                if (!s.filePath.isEmpty() && !paths.contains(s.filePath))
                    paths << s.filePath;
        };
        const auto addSelected = [&] {
            for (const FontItem& item : lists->rows)
                if (selection.containsId(item.familyId))
                    addRow(item);
        };
        if (row < 0) {
            addSelected();
        } else if (row < lists->rows.size()) {
            const FontItem& item = lists->rows.at(row);
            labelFamily = item.family;
            // Dragging a row that is part of a larger selection takes the whole selection along.
            // Dragging an unselected row takes that row alone and leaves the selection as it is.
            if (selection.containsId(item.familyId) && selection.count() > 1)
                addSelected();
            else
                addRow(item);
        }
    }
    DragContents out;
    for (const QString& path : paths) {
        // A collection's file once, whichever faces were dragged.
        const QString clean = QDir::cleanPath(faceFilePath(path));
        // Paths with no file on this disk are left out, so the count in the label is of files that
        // can really be dropped.
        if (QFile::exists(clean) && !out.urls.contains(QUrl::fromLocalFile(clean)))
            out.urls << QUrl::fromLocalFile(clean);
    }
    const auto n = static_cast<int>(out.urls.size());
    // The family name is used only for a single file from a known row. Three files give "Drag 3
    // Fonts", and one file from a drag of the selection gives "Drag 1 Font".
    out.label = (labelFamily.isEmpty() || n > 1)
                    ? QStringLiteral("Drag %1 Font%2").arg(n).arg(n > 1 ? QStringLiteral("s") : QString())
                    : QFontMetrics(dragLabelFont()).elidedText(labelFamily, Qt::ElideRight, 175);
    return out;
}

void FontCatalogModel::startDrag(int row)
{
    const DragContents contents = dragContents(row);
    if (contents.urls.isEmpty()) {
        logWarn("startDrag: No physical font files exist locally for drag operation.");
        return;
    }
    auto* mime = new QMimeData;
    mime->setUrls(contents.urls);
    // The drag takes ownership of the mime data through setMimeData, so neither is deleted here.
    auto* drag = new QDrag(QCoreApplication::instance());
    drag->setMimeData(mime);

    QPixmap image(200, 36);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before
        // setPixmap takes it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The card is inset by one pixel because the 1.5 pixel outline reaches 0.75 pixels beyond
        // the path and would be cut at the image's edge.
        card.addRoundedRect(QRectF(1, 1, 198, 34), 6, 6);
        const DesktopActions::DragColors& colors = desktop.dragColors();
        painter.fillPath(card, colors.surface);
        painter.setPen(QPen(colors.accent, 1.5));
        painter.drawPath(card);
        painter.setFont(dragLabelFont());
        painter.setPen(colors.text);
        painter.drawText(QRect(14, 0, 172, 36), Qt::AlignLeft | Qt::AlignVCenter, contents.label);
    }
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(20, 18));
    logInfo("OLE Drag Started: " + std::to_string(contents.urls.size()) + " font file(s) to external drop target");
    // Does not return until the drag ends. Offering only the copy action keeps a drop target from
    // asking to move the font files away.
    drag->exec(Qt::CopyAction);
    logInfo("OLE Drag Finished.");
}

// Makes sure the font is activated before its use is recorded under the given action. Rows outside
// the list are ignored.
void FontCatalogModel::recordDesignAppUse(int row, int styleIndex, const char* action)
{
    QString family;
    bool activated = false;
    {
        // Family and activation state are copied out so that the rows are released before
        // toggleActivation is called.
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return;
        family = lists->rows.at(row).family;
        activated = lists->rows.at(row).isActivated;
    }
    // The call is a toggle, so it must be skipped for a font already active, which it would
    // otherwise switch off.
    if (!activated)
        toggleActivation(row, styleIndex);
    // Without a database or a family name nothing is recorded and nothing is logged; the warning
    // is for a write that was tried and failed.
    if (services.database && !family.isEmpty() && !services.database->recordUsage(utf8(family), action))
        logWarn(std::string("Could not record the use of ") + utf8(family) + " (" + action + ")");
    updateCategoryCounts(true);
}

void FontCatalogModel::syncWithAffinity(int row, int styleIndex)
{
    recordDesignAppUse(row, styleIndex, "affinity_sync");
}

void FontCatalogModel::syncWithFigma(int row, int styleIndex)
{
    recordDesignAppUse(row, styleIndex, "figma_sync");
}
