#pragma once
// Shared by the settings tests: a fresh settings store and theme folder per
// test, a preview-size record in memory, and a loopback connection service.
#include "settings/ConnectionService.h"
#include "settings/FontSettingsController.h"

#include <QSettings>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace Kernova::Test {

class MemoryPreviewRecord final : public PreviewSizeRecord {
public:
    explicit MemoryPreviewRecord(int value, int* writes = nullptr) : m_value(value), m_writes(writes) {}
    int read() const override { return m_value; }
    bool write(int size) override
    {
        m_value = size;
        if (m_writes)
            *m_writes = size;
        return true;
    }

private:
    int m_value;
    int* m_writes;
};

// Listens on 127.0.0.1 and counts the clients that connected.
class LoopbackService final : public ConnectionService {
public:
    bool start(int port, QString* error) override;
    void stop() override;
    bool isRunning() const override { return m_server && m_server->isListening(); }
    int connectedClientCount() const override;
    int port() const { return m_server ? m_server->serverPort() : 0; }

private:
    std::unique_ptr<QTcpServer> m_server;
    std::vector<QTcpSocket*> m_clients;
};

// A test with an empty settings store, no autostart entry and an empty user
// theme folder.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A controller over the current store, with `configPreview` as the
    // config.json preview size.
    std::unique_ptr<FontSettingsController> makeController(int configPreview = 0, int* configWrites = nullptr);
    static QVariant stored(const char* key);
    static void store(const char* key, const QVariant& value);
    // Every toast the controller shows, in order.
    QStringList m_toasts;
    void recordToasts(FontSettingsController& c);
};

}  // namespace Kernova::Test
