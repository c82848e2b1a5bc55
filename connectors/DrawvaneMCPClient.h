#pragma once

#include "connectors/DrawvaneWire.h"
#include "connectors/HostServices.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;

struct DrawvaneEndpoint {
    QString host;
    quint16 port = 0;
};

// The program's client for Drawvane's local control port: JSON lines over
// TCP. It applies a font to Drawvane's selection (staging the file in
// Drawvane's font folder first), asks for a font rescan and redraw, and lists
// the document's fonts every watcher tick, reporting those not available
// here. Lives on the GUI thread; a document's fonts are parsed and checked
// on a worker of its own (fontconfig and the catalogue can take seconds, a
// reply megabytes), and only the finished report comes back.
class DrawvaneMCPClient : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(bool ok, const QString& message)>;

    // `services` answer which of a document's fonts are on the machine and
    // announce an applied font to the session.
    explicit DrawvaneMCPClient(HostServices services, QObject* parent = nullptr);
    ~DrawvaneMCPClient() override;

    // Tried in order; by default 127.0.0.1 and ::1 on 7979, then on 7980
    // (none when hostControlPortsReachable() says no).
    // Tests point them at their own servers. Only loopback hosts are kept.
    void setEndpoints(const QVector<DrawvaneEndpoint>& endpoints);
    // Whether a document's font is on the machine; the answers are kept
    // until forgetFontAvailability() or a change of the activated families.
    // By default the missing-font availability check.
    void setFontAvailability(Kernova::Connectors::FontAvailability availability);
    void forgetFontAvailability();
    // Where fonts are staged ($XDG_DATA_HOME/Drawvane/Fonts by default), and
    // how changed session fonts are announced after an apply.
    void setFontsFolder(const QString& folder) { m_fontsFolder = folder; }
    void setFontChangeAnnouncer(std::function<void()> announce) { m_announceFontChange = std::move(announce); }

    void startWatcher(int intervalMs);
    void stopWatcher();
    void applyFont(const QString& familyName, const QString& styleName, const QString& postscriptName,
                   const QString& filePath, Callback callback);
    void scanDocumentFonts() { requestDocumentFonts(); }
    void clearReportSignature() { m_lastReportSignature.clear(); }
    void rescanAndRedraw();
    QString controllerVersion() const { return m_controllerVersion; }
    bool isReady() const { return m_connected && m_ready; }

signals:
    void connectionChanged(bool connected, const QString& version);
    void missingFontsDetected(const QString& missingFontsJson);

private slots:
    void onWatcherTick();
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketReadyRead();
    void onSocketError();

private:
    void connectNextEndpoint();
    int nextId() { return ++m_nextRequestId; }
    void sendRequest(const char* method, const std::string& paramsJson, int id);
    void handleLine(const std::string& line);
    void requestDocumentFonts();
    void sendApplyCommands(const QString& family, const QString& style, const QString& postscript,
                           const QString& filePath);
    void processDocumentFonts(std::string line, long long id);
    void reportDocumentFonts(const Kernova::Connectors::DrawvaneDocumentFonts& fonts);
    void stageFontFile(const QString& filePath);

    QTcpSocket* m_socket = nullptr;
    QTimer* m_watcher = nullptr;
    QVector<DrawvaneEndpoint> m_endpoints;
    int m_endpointIndex = 0;
    QString m_controllerVersion;
    QString m_lastReportSignature;
    bool m_connected = false;
    bool m_ready = false;
    bool m_connecting = false;
    bool m_notedNoAddress = false;
    bool m_pendingApply = false;
    QString m_pendingFamily;
    QString m_pendingStyle;
    QString m_pendingPostscript;
    QString m_pendingFilePath;
    int m_nextRequestId = 1;
    int m_commandsRequestId = 1;
    int m_fontsRequestId = -1;
    int m_applyRequestId = -1;
    Kernova::Connectors::JsonLineBuffer m_readBuffer;
    Callback m_applyCallback;
    struct FontsWorker;
    std::shared_ptr<FontsWorker> m_fontsWorker;
    QString m_fontsFolder;
    HostServices m_services;
    std::function<void()> m_announceFontChange;
};
