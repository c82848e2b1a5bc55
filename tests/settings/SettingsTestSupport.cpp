/*
 * Wipes the stored state around each settings test and supplies the helpers to fill and read it.
 * Tests seed values with store before makeController, which joins the process's own stores to an
 * in-memory preview record and starts recording toasts before handing the controller over.
 * LoopbackService runs a real listener on the local host, so its client count follows true socket
 * states.
 */
#include "tests/settings/SettingsTestSupport.h"

#include "activation/FontActivator.h"
#include "settings/ThemeLibrary.h"
#include "tests/settings/SettingsTestServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace Kernova::Test {

bool LoopbackService::start(int port, QString* error)
{
    m_server = std::make_unique<QTcpServer>();
    if (!m_server->listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        if (error)
            *error = m_server->errorString();
        // Dropping the failed server makes isRunning return false and port return 0.
        m_server.reset();
        return false;
    }
    QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection())
            m_clients.push_back(s);
    });
    return true;
}

void LoopbackService::stop()
{
    // The sockets are children of the server and are deleted with it, so the raw pointers go
    // first.
    m_clients.clear();
    m_server.reset();
}

int LoopbackService::connectedClientCount() const
{
    int n = 0;
    // A socket that has disconnected stays in the list until stop, so its state decides whether it
    // counts.
    for (QTcpSocket* s : m_clients)
        n += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void SettingsTest::SetUp()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kernova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kernova"));
    QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
    settings.clear();
    settings.sync();
    FontActivator::registerStartupEntry(false, std::string());
    QDir(Kernova::Settings::themeFolders().user).removeRecursively();
}

void SettingsTest::TearDown()
{
    SetUp();
}

std::unique_ptr<FontSettingsController> SettingsTest::makeController(int configPreview, int* configWrites)
{
    auto c = std::make_unique<FontSettingsController>(processSettingsServices(),
                                                      std::make_unique<MemoryPreviewRecord>(configPreview, configWrites));
    recordToasts(*c);
    return c;
}

void SettingsTest::recordToasts(FontSettingsController& c)
{
    QObject::connect(&c, &FontSettingsController::showToastChanged, &c, [this, &c] {
        // The signal also comes when a toast is hidden; only showing one adds its message.
        if (c.showToast())
            m_toasts << c.toastMessage();
    });
}

QVariant SettingsTest::stored(const char* key)
{
    QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
    return settings.value(QLatin1String(key));
}

void SettingsTest::store(const char* key, const QVariant& value)
{
    QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
    settings.setValue(QLatin1String(key), value);
    settings.sync();
}

}  // namespace Kernova::Test
