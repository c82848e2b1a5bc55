/*
 * Shows a file through the D-Bus file manager service and falls back to opening its folder.
 * reveal() turns its input into one local path, then hands showItems a callback holding the rest
 * of the work. That callback runs at once or when the D-Bus reply arrives, and it tries openFolder
 * before it reports notShown. The two function members are the only link to the desktop, so
 * replacing them changes how files are shown without touching reveal().
 */
#include "platform/FileManagerReveal.h"

#include "platform/Logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace Kernova::Platform {

namespace {

constexpr int kShowItemsTimeoutMs = 3000;

void showItemsOverDBus(const QList<QUrl>& items, std::function<void(bool)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QStringList uris;
    for (const QUrl& url : items)
        uris << url.toString(QUrl::FullyEncoded);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asynchronous: a file manager that has to start first never holds up
    // the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
    // The watcher is sender and context at once, so the connection ends with it. It has no parent
    // and must delete itself, with deleteLater because its own signal is still being delivered.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<> reply = *w;
                         if (reply.isError())
                             logInfo("FileManager1.ShowItems unavailable: " + reply.error().message().toStdString());
                         done(!reply.isError());
                         w->deleteLater();
                     });
}

}  // namespace

FileManagerReveal FileManagerReveal::desktop()
{
    FileManagerReveal r;
    r.showItems = showItemsOverDBus;
    r.openFolder = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
    return r;
}

QString FileManagerReveal::notShownMessage(const QString& folder)
{
    return QStringLiteral("No file manager could show the file. It is in %1").arg(folder);
}

void FileManagerReveal::reveal(const QString& filePath, std::function<void(const QString& folder)> notShown) const
{
    if (filePath.trimmed().isEmpty())
        return;
    const QUrl asUrl(filePath.trimmed());
    // A web address has no file here to show.
    if (!asUrl.scheme().isEmpty() && !asUrl.isLocalFile())
        return;
    const QString local = QDir::cleanPath(asUrl.isLocalFile() ? asUrl.toLocalFile() : filePath.trimmed());
    const QUrl item = QUrl::fromLocalFile(local);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(local).absolutePath());
    auto open = openFolder;
    // Holds copies and not `this`, because the reply can come after this object is gone. The order
    // matters: the folder is opened only when the item was not shown, and notShown runs only when
    // that fails as well.
    auto fallBack = [open, folder, notShown = std::move(notShown)](bool shown) {
        if (shown || (open && open(folder)))
            return;
        logWarn("Could not open the folder " + folder.toLocalFile().toStdString());
        if (notShown)
            notShown(folder.toLocalFile());
    };
    if (showItems)
        showItems({item}, fallBack);
    else
        fallBack(false);
}

}  // namespace Kernova::Platform
