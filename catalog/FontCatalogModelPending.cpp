// Members of facets that land with later subsystems: each keeps the state
// the shell shares with it and says in the log when it does nothing.
#include "catalog/FontCatalogModel.h"

#include "analysis/BackgroundJobQueue.h"
#include "catalog/model/RowKeys.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QReadLocker>

namespace {

void logNotAvailable(const char* operation)
{
    logInfo(std::string("FontCatalogModel: ") + operation + " is not available in this build yet.");
}

}  // namespace

void FontCatalogModel::setImageProvider(FontColorImageProvider* provider)
{
    imageProvider = provider;
}

void FontCatalogModel::quitApp()
{
    logInfo("FontCatalogModel::quitApp called: Exiting application gracefully...");
    QCoreApplication::quit();
}

void FontCatalogModel::setAppMinimized(bool minimized)
{
    Kernova::BackgroundJobQueue::instance()->setAppMinimized(minimized);
}

void FontCatalogModel::applyFontTagMap(const QMap<QString, QStringList>& map)
{
    fontTagsByPath.clear();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        fontTagsByPath.insert(QString::fromStdString(normalizedPathKey(it.key())), it.value());
    emit userTagsChanged();
    emit selectedFontTagsChanged();
}

QVariantMap FontCatalogModel::checkSystemFontLibraryStatus(int) const
{
    return {{QStringLiteral("family"), QString()},
            {QStringLiteral("isProtected"), true},
            {QStringLiteral("hasCopy"), false},
            {QStringLiteral("libraryPath"), QString()}};
}

bool FontCatalogModel::uninstallSystemFont(int, bool, const QString&)
{
    logNotAvailable("Uninstalling a system font");
    return false;
}

