/*
 * Feeds one signal, colorSchemeChanged(), from two sources: a session-bus subscription and an
 * event filter on the application object. The signal carries no value, so a receiver has to look
 * up the present scheme itself, and a change that arrives by both routes is reported twice.
 */
#include "app/SystemColorSchemeWatcher.h"

#include "app/WidgetPalette.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QEvent>

SystemColorSchemeWatcher::SystemColorSchemeWatcher(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    }
    // The application object must exist before the watcher is built; otherwise no palette change
    // is seen.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool SystemColorSchemeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // The program's own palette follows its theme; taking that change for
    // the desktop's would put the preset back over a choice not yet saved.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
        !isApplyingOwnPalette())
        emit colorSchemeChanged();
    return QObject::eventFilter(watched, event);
}

void SystemColorSchemeWatcher::onPortalSettingChanged(const QString& nameSpace, const QString& key,
                                                      const QDBusVariant&)
{
    // The portal sends this signal for its other settings too, so both namespace and key must
    // match.
    if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        emit colorSchemeChanged();
}
