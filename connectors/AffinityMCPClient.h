#pragma once

#include "connectors/SseEventStream.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;
namespace Kernova::Platform {
class HttpCall;
}
class QTimer;

// The program's client for Affinity's local MCP server (port 6767): one
// server-sent-events stream held open by GET, JSON-RPC requests POSTed to the
// address the stream announces, answers arriving as events on the stream.
// It applies a font to the current document, applies families for the
// missing-font resolver, and lists the documents' fonts every watcher tick,
// reporting those not installed. Lives on the GUI thread.
class AffinityMCPClient : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(bool ok, const QString& text)>;

    explicit AffinityMCPClient(QObject* parent = nullptr);
    ~AffinityMCPClient() override;

    // The event-stream addresses tried in order; by default
    // http://[::1]:6767/sse, then http://127.0.0.1:6767/sse (none when
    // hostControlPortsReachable() says no). Tests point them
    // at their own servers. Only loopback hosts are accepted.
    void setEndpointCandidates(const QStringList& candidates);
    QStringList endpointCandidates() const { return m_endpointCandidates; }

    void applyFont(const QString& family, const QString& style, const QString& postscriptName, Callback callback);
    void requestDocumentFonts(Callback callback = {});
    void clearReportSignature() { m_lastReportSignature.clear(); }
    Q_INVOKABLE void applyFontFamilies(const QStringList& families);
    void startWatcher(int intervalMs);
    void stopWatcher();

    bool isReady() const { return m_ready; }
    QString messagesUrl() const { return m_messagesUrl; }

signals:
    void connectionChanged(bool connected, const QString& version);
    void missingFontsDetected(const QString& missingFontsJson);

private slots:
    void onWatcherTick();
    void onSseReadyRead();
    void onSseError(QNetworkReply::NetworkError error);

private:
    void ensureConnected();
    void connectNextEndpoint();
    void openEventStream(const QString& url);
    void closeEventStream();
    void onEventStreamFinished();
    void dropStream(const std::string& reason);
    void loseSession();
    void handleEvent(const Kernova::Connectors::SseEvent& event);
    void handleEndpoint(const QString& data);
    void handleMessage(const std::string& data);
    void sendRequest(const QString& method, const std::string& paramsJson, int id);
    void sendNotification(const QString& method, const std::string& paramsJson);
    void post(const QString& method, const std::string& body, bool notification);
    int sendScript(const std::string& script);
    void runApplyScript(const QString& family, const QString& style, const QString& postscriptName);
    void listDocumentFonts();
    void refreshAfterApply();
    void processDocumentFonts(const std::string& toolText);
    void answer(Callback& callback, bool ok, const QString& text);

    QNetworkAccessManager* m_network = nullptr;
    Kernova::Platform::HttpCall* m_streamCall = nullptr;
    QNetworkReply* m_stream = nullptr;  // the call's reply
    QTimer* m_watcher = nullptr;
    QStringList m_endpointCandidates;
    int m_candidateIndex = 0;
    QString m_currentStreamUrl;
    QString m_messagesUrl;
    QString m_serverVersion;
    QString m_lastReportSignature;
    bool m_initialized = false;
    bool m_ready = false;
    bool m_connecting = false;
    bool m_notedNoAddress = false;
    int m_lastRequestId = 0;
    int m_initializeId = 1;
    int m_documentationId = 2;
    int m_listId = -1;
    int m_applyId = -1;
    Kernova::Connectors::SseEventStream m_streamBuffer;
    Callback m_documentsCallback;
    Callback m_applyCallback;
    bool m_pendingApply = false;
    QString m_pendingFamily;
    QString m_pendingStyle;
    QString m_pendingPostscript;
};
