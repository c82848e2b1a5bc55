// The whole job to a vector PDF or a printer, one page to the clipboard as
// a 300 dpi image, and the file names and save dialog of the PDF.
#include "print/SpecimenPrintController.h"

#include "platform/DataPaths.h"
#include "print/FittedText.h"
#include "print/PrintGeometry.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

namespace Kernova {

namespace {

// Turns the prepared job into its three outputs: a PDF file, a print run and a single page image
// on the clipboard. All of them draw through paintPage, which lays pages out in points, so each
// path either sets its device to 72 units per inch or scales the painter up. Progress goes out
// through setBusy and setStatus, which emit their signals and then run pending events so that
// views can update during the blocking page loops. User input stays queued in those passes, so a
// click is not handled halfway through a page run.
void processPendingEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Any code other than 1 or 2 gives A4. The same code goes to pageSizePoints, so the two must agree
// or the drawing will not match the sheet.
QPageSize pageSizeOf(int paperSize)
{
    switch (paperSize) {
    case 1:
        return QPageSize(QPageSize::Letter);
    case 2:
        return QPageSize(QPageSize::A3);
    default:
        return QPageSize(QPageSize::A4);
    }
}

constexpr QPainter::RenderHints kHints =
    QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;

// The system print dialog over CUPS.
class SystemPrintDialog : public PrintDialogRunner {
public:
    bool exec(QPrinter& printer) override
    {
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(QStringLiteral("Print Font Specimen — Kernova"));
        // This replaces the dialog's whole option set, so page ranges are not offered; the page
        // loop prints the full job.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        return dialog.exec() == QDialog::Accepted;
    }
};

}  // namespace

void SpecimenPrintController::setBusy(bool busy, const QString& message)
{
    // Both members are set before either signal, so a slot that reads one sees the new pair.
    m_isBusy = busy;
    m_statusMessage = message;
    emit isBusyChanged();
    emit statusMessageChanged();
    processPendingEvents();
}

void SpecimenPrintController::setStatus(const QString& message)
{
    m_statusMessage = message;
    emit statusMessageChanged();
    processPendingEvents();
}

bool SpecimenPrintController::exportToPdf(const QString& filePath)
{
    if (filePath.isEmpty())
        return false;
    setBusy(true, QStringLiteral("Preparing vector PDF export..."));
    const QString local = filePath.startsWith(QLatin1String("file:///")) ? QUrl(filePath).toLocalFile() : filePath;

    bool started = false;
    {
        // The enclosing block destroys painter and writer before pdfExportCompleted is emitted, so
        // listeners find the file closed.
        QPdfWriter writer(local);
        writer.setCreator(QStringLiteral("Kernova Typography Manager"));
        writer.setTitle(m_job.familyName.isEmpty() ? QStringLiteral("Font Specimen") : m_job.familyName);
        writer.setPageLayout(QPageLayout(pageSizeOf(m_job.paperSize),
                                         m_job.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        // One device unit is now one point, so paintPage needs no scaling here.
        writer.setResolution(72);
        // Declared before the painter and so destroyed after it; drawColourText reaches it through
        // FontHold::current() to keep its fonts.
        const FontHold fonts;
        QPainter painter;
        started = painter.begin(&writer);
        if (started) {
            painter.setRenderHints(kHints);
            const QSizeF pt = pageSizePoints(m_job.paperSize, m_job.orientation);
            const double margin = marginPoints(m_job.marginPreset);
            for (int page = 1; page <= m_pageCount; ++page) {
                // The writer starts on its first page, so three pages take two newPage calls.
                if (page > 1)
                    writer.newPage();
                setStatus(QStringLiteral("Exporting page %1 of %2...").arg(page).arg(m_pageCount));
                paintPage(painter, page, pt.width(), pt.height(), margin, true);
            }
            started = painter.end();
        }
    }
    setBusy(false, QString());
    emit pdfExportCompleted(started, local);
    return started;
}

bool SpecimenPrintController::printToSystemPrinter()
{
    setBusy(true, QStringLiteral("Preparing print dialog..."));
    // Anything thrown from here to the last page becomes a failed print, with the busy state
    // cleared.
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(pageSizeOf(m_job.paperSize));
        printer.setPageOrientation(m_job.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Puts the origin at the paper's corner instead of the printable area's, so margins count
        // from the paper edge.
        printer.setFullPage(true);
        if (!m_dialogRunner)
            m_dialogRunner = std::make_unique<SystemPrintDialog>();
        // Cancelling clears the busy state and returns false without emitting printCompleted.
        if (!m_dialogRunner->exec(printer)) {
            setBusy(false, QString());
            return false;
        }
        QPainter painter;
        if (!painter.begin(&printer)) {
            setBusy(false, QString());
            emit printCompleted(false, QStringLiteral("Could not initialize printer device"));
            return false;
        }
        painter.setRenderHints(kHints);
        // Read after the dialog, which may have changed the printer. At 600 dpi the scale is 8.33,
        // so 72 points cover 600 dots.
        const double scale = printer.resolution() / 72.0;
        const QSizeF pt = pageSizePoints(m_job.paperSize, m_job.orientation);
        const double margin = marginPoints(m_job.marginPreset);
        for (int page = 1; page <= m_pageCount; ++page) {
            if (page > 1)
                printer.newPage();
            setStatus(QStringLiteral("Printing page %1 of %2...").arg(page).arg(m_pageCount));
            // Without save and restore the scale would multiply from page to page.
            painter.save();
            painter.scale(scale, scale);
            paintPage(painter, page, pt.width(), pt.height(), margin, false);
            painter.restore();
        }
        painter.end();
    } catch (...) {
        setBusy(false, QString());
        emit printCompleted(false, QStringLiteral("System print dialog encountered an error"));
        return false;
    }
    setBusy(false, QString());
    emit printCompleted(true, QStringLiteral("Sent to printer"));
    return true;
}

bool SpecimenPrintController::copySheetToClipboard(int page)
{
    setBusy(true, QStringLiteral("Rendering 300 DPI sheet..."));
    int target = page < 1 ? m_currentPage : page;
    // Page 9 of 4 gives 4, and a page count of 0 still gives 1.
    target = std::max(1, std::min(target, m_pageCount));
    const QSizeF pt = pageSizePoints(m_job.paperSize, m_job.orientation);
    QImage image(pagePixelSize(m_job.paperSize, m_job.orientation, 300.0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(kHints);
        painter.scale(300.0 / 72.0, 300.0 / 72.0);
        paintPage(painter, target, pt.width(), pt.height(), marginPoints(m_job.marginPreset), false);
    }
    // The clipboard needs a GUI application; without one the copy is reported as failed.
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    const bool success = clipboard != nullptr;
    if (clipboard)
        clipboard->setImage(image, QClipboard::Clipboard);
    setBusy(false, QString());
    emit sheetCopied(success);
    return success;
}

QString SpecimenPrintController::pickSavePdfPath(const QString& suggestedName)
{
    // A widget dialog needs a QApplication. The empty result is the same as for a cancel, and
    // exportToPdf turns it down.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QStringLiteral("Export Font Specimen as PDF"));
    dialog.setNameFilters({QStringLiteral("PDF Documents (*.pdf)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    const QString documents =
        QString::fromStdString(Kernova::Platform::userFolder(Kernova::Platform::UserFolder::Documents).string());
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        dialog.setDirectory(documents);
    dialog.selectFile(suggestedName.isEmpty() ? suggestedPdfFileName() : suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// A new file of its own in the private cache folder ($XDG_CACHE_HOME/Kernova,
// user-only), never a guessable name in the shared temporary folder.
QString SpecimenPrintController::getSystemTempPdfPath()
{
    const QString folder = QString::fromStdString(Kernova::Platform::cacheDirectory().string());
    if (!QDir().mkpath(folder))
        return {};
    // Repeated on every call, because mkpath also succeeds on an existing folder with wider
    // permissions.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString base = suggestedPdfFileName();
    // Relies on the suggested name ending in a four-character suffix: "Name.pdf" becomes "Name",
    // then something like "Name-kQzTbe.pdf".
    base.chop(4);  // ".pdf"
    QTemporaryFile file(folder + QLatin1Char('/') + base + QStringLiteral("-XXXXXX.pdf"));
    // The file must outlive this object, so its removal is left to the caller.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

}  // namespace Kernova
