/*
 * Talks to an Affinity MCP server on this machine to list a document's missing fonts and to apply
 * fonts by script. Requests go out as HTTP posts, while their answers come back on one long-lived
 * event stream and are matched by request id. A session opens in a fixed order: the stream
 * announces the message address, initialize is posted, then a documentation read, and only its
 * answer makes the client ready. Loopback addresses are tried in turn until one works, and the
 * watcher timer either lists fonts or reconnects at each tick. The stream handlers share the
 * connecting, initialized and ready flags, so the order in which these are cleared matters.
 */
#include "connectors/AffinityMCPClient.h"

#include "connectors/AffinityMcpProtocol.h"
#include "connectors/HostControlPorts.h"
#include "connectors/PeerText.h"
#include "platform/HttpCall.h"
#include "platform/Logger.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

using namespace Kernova::Connectors;

namespace {

constexpr int kTransferTimeoutMs = 5000;
// Limits one read to 1,048,576 bytes; onSseReadyRead loops, so a larger backlog is taken in
// several pieces.
constexpr qint64 kReadChunkBytes = 1 << 20;
// Answers to our posts are not read; they need not be large.
constexpr qint64 kMaxPostAnswerBytes = 1 << 20;
const QString kUnreachable = QStringLiteral("Affinity MCP server unreachable on port 6767");

// Used both to filter the configured addresses and as the policy's test for requests. An empty or
// unparsable address has no scheme and is refused.
bool isLoopbackUrl(const QUrl& url)
{
    return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && Kernova::Platform::isLoopbackHost(url.host());
}

// The server is on this machine, and so is every address the program sends
// to or follows a redirect to.
Kernova::Platform::HttpPolicy mcpPolicy(qint64 maxBytes, bool collectBody)
{
    Kernova::Platform::HttpPolicy policy;
    policy.allowed = isLoopbackUrl;
    policy.maxBytes = maxBytes;
    policy.stallMs = kTransferTimeoutMs;
    policy.collectBody = collectBody;
    return policy;
}

// Peer text on its way into a log line.
std::string shown(const QString& text)
{
    // The text is cut before it is escaped, so the cut cannot fall inside an escape sequence; the
    // escaped result may be longer than the limit.
    return escapePeerText(truncateUtf8(text.toStdString(), 512));
}

}  // namespace

// The IPv6 loopback address is tried before the IPv4 one. When the host control ports are not
// reachable the list starts empty, and connection attempts end at once until setEndpointCandidates
// supplies an address.
AffinityMCPClient::AffinityMCPClient(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_watcher(new QTimer(this))
    , m_endpointCandidates(hostControlPortsReachable()
                               ? QStringList{QStringLiteral("http://[::1]:6767/sse"),
                                             QStringLiteral("http://127.0.0.1:6767/sse")}
                               : QStringList{})
{
    // The server is on this machine: a proxy from the environment must not
    // see the documents' font names or our scripts.
    m_network->setProxy(QNetworkProxy::NoProxy);
    connect(m_watcher, &QTimer::timeout, this, &AffinityMCPClient::onWatcherTick);
}

// Closing the stream here disconnects its signals before aborting it, so no handler runs on an
// object being destroyed. Callbacks still waiting are not called.
AffinityMCPClient::~AffinityMCPClient()
{
    stopWatcher();
    closeEventStream();
}

// Replaces the list but leaves an open stream alone; the new addresses are used when the client
// next looks for a candidate.
void AffinityMCPClient::setEndpointCandidates(const QStringList& candidates)
{
    m_endpointCandidates.clear();
    for (const QString& candidate : candidates) {
        if (isLoopbackUrl(QUrl(candidate)))
            m_endpointCandidates << candidate;
        else
            logWarn("AffinityMCPClient: ignoring a non-loopback MCP address: " + shown(candidate));
    }
}

// --- operations

void AffinityMCPClient::applyFont(const QString& family, const QString& style, const QString& postscriptName,
                                  Callback callback)
{
    // There is one slot for the caller's answer, so a second call replaces a callback that is
    // still waiting.
    m_applyCallback = std::move(callback);
    if (m_ready) {
        runApplyScript(family, style, postscriptName);
        return;
    }
    // Kept until handleMessage sees the session become ready and runs it. Only the latest request
    // is held: a second one made before then overwrites the first.
    m_pendingApply = true;
    m_pendingFamily = family;
    m_pendingStyle = style;
    m_pendingPostscript = postscriptName;
    ensureConnected();
}

void AffinityMCPClient::requestDocumentFonts(Callback callback)
{
    m_documentsCallback = std::move(callback);
    if (m_ready)
        listDocumentFonts();
    else
        ensureConnected();
}

// Unlike applyFont, this neither waits for a connection nor reports back: without a ready session
// the call is dropped.
void AffinityMCPClient::applyFontFamilies(const QStringList& families)
{
    if (!m_ready || m_messagesUrl.isEmpty() || families.isEmpty())
        return;
    std::vector<std::string> names;
    for (const QString& family : families)
        names.push_back(family.toStdString());
    // The id is not kept, so the script's answer is ignored; the effect is seen through the
    // listing made 600 ms later.
    sendScript(affinityFamilyScript(names));
    QTimer::singleShot(600, this, &AffinityMCPClient::refreshAfterApply);
}

// Calling this while the watcher runs keeps the old interval; to change it, stop the watcher
// first.
void AffinityMCPClient::startWatcher(int intervalMs)
{
    if (m_watcher->isActive())
        return;
    m_watcher->start(intervalMs);
    logInfo("AffinityMCPClient: Background MCP watcher started (interval=" + std::to_string(intervalMs) + "ms)");
    // Gives an early first check. With an interval of 10000 ms, ticks come at about 0.5 s and then
    // at 10 s, 20 s and so on.
    QTimer::singleShot(500, this, &AffinityMCPClient::onWatcherTick);
}

void AffinityMCPClient::stopWatcher()
{
    if (!m_watcher->isActive())
        return;
    m_watcher->stop();
    logInfo("AffinityMCPClient: Background MCP watcher stopped");
}

void AffinityMCPClient::onWatcherTick()
{
    if (m_ready)
        listDocumentFonts();
    else
        ensureConnected();
}

// --- connecting

void AffinityMCPClient::ensureConnected()
{
    // An open stream counts as well as the flags, so a tick that comes in the middle of the
    // handshake does not start a second connection.
    if (m_ready || m_connecting || m_streamCall)
        return;
    // Logged once only, since the watcher would otherwise repeat it at every tick.
    if (m_endpointCandidates.isEmpty() && !m_notedNoAddress) {
        logInfo("AffinityMCPClient: no MCP address to try; the watcher stays idle");
        m_notedNoAddress = true;
    }
    // Each fresh attempt starts from the first address, even if a later one worked last time.
    m_candidateIndex = 0;
    connectNextEndpoint();
}

// Opens the next untried address, or gives up when none is left. With two addresses the first two
// calls open index 0 and 1, and the third falls through to tell the waiting callers that the
// server is unreachable.
void AffinityMCPClient::connectNextEndpoint()
{
    if (m_candidateIndex < m_endpointCandidates.size()) {
        m_connecting = true;
        m_currentStreamUrl = m_endpointCandidates.at(m_candidateIndex++);
        openEventStream(m_currentStreamUrl);
        return;
    }
    // closeEventStream has usually cleared m_ready by now but leaves m_initialized set, and that
    // is how a lost session is still noticed and announced here.
    if (m_initialized || m_ready) {
        m_initialized = false;
        m_ready = false;
        m_serverVersion.clear();
        logInfo("AffinityMCPClient: Affinity MCP disconnected (port 6767 unreachable)");
        emit connectionChanged(false, QString());
    }
    // Must be cleared before the callbacks run: one that asks again goes through ensureConnected,
    // which returns early while this is set.
    m_connecting = false;
    answer(m_documentsCallback, false, kUnreachable);
    answer(m_applyCallback, false, kUnreachable);
}

void AffinityMCPClient::answer(Callback& callback, bool ok, const QString& text)
{
    if (!callback)
        return;
    // The slot is emptied before the call, so the callback runs once and may itself store a new
    // one without it being wiped afterwards.
    Callback taken = std::move(callback);
    callback = nullptr;
    taken(ok, text);
}

void AffinityMCPClient::openEventStream(const QString& url)
{
    closeEventStream();
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "text/event-stream");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The stream is read as it comes; its events are bounded by the reader.
    m_streamCall = Kernova::Platform::HttpCall::get(*m_network, request, mcpPolicy(0, false), this);
    m_stream = m_streamCall->reply();
    // With no reply there are no stream signals to wait for, so the call's finished signal alone
    // moves on to the next address.
    if (!m_stream) {
        logWarn("AffinityMCPClient: not connecting to " + shown(url) + ": "
                + shown(m_streamCall->failureText()));
        connect(m_streamCall, &Kernova::Platform::HttpCall::finished, this, [this] {
            m_connecting = false;
            closeEventStream();
            connectNextEndpoint();
        });
        return;
    }
    connect(m_stream, &QNetworkReply::readyRead, this, &AffinityMCPClient::onSseReadyRead);
    connect(m_stream, &QNetworkReply::errorOccurred, this, &AffinityMCPClient::onSseError);
    connect(m_streamCall, &Kernova::Platform::HttpCall::finished, this, &AffinityMCPClient::onEventStreamFinished);
}

// Ends the stream and forgets what belonged to it: buffered bytes, readiness and the message
// address. m_connecting and m_initialized are left to the caller, which still needs them to tell a
// failed attempt from a lost session.
void AffinityMCPClient::closeEventStream()
{
    if (Kernova::Platform::HttpCall* call = m_streamCall) {
        // The members are cleared and the signals disconnected before abort, because the abort
        // could otherwise re-enter the error and finished handlers and advance to another address
        // twice.
        m_streamCall = nullptr;
        m_stream = nullptr;
        disconnect(call, nullptr, this, nullptr);
        if (call->reply())
            disconnect(call->reply(), nullptr, this, nullptr);
        call->abort();
        // Deletion is deferred because this can run inside a handler of the call's own signals.
        call->deleteLater();
    }
    m_streamBuffer.clear();
    m_ready = false;
    m_messagesUrl.clear();
}

void AffinityMCPClient::onSseError(QNetworkReply::NetworkError error)
{
    // A cancelled reply is left to onEventStreamFinished, which decides whether the next address
    // is due.
    if (error == QNetworkReply::OperationCanceledError)
        return;
    m_connecting = false;
    // Closing also disconnects the finished signal, so this one failure does not use up two
    // addresses.
    closeEventStream();
    connectNextEndpoint();
}

void AffinityMCPClient::onEventStreamFinished()
{
    // A stream that ends before its session begins (no answer in time, a
    // refused redirect, a server that hung up) is a failed attempt: the next
    // address is tried, and after the last the waiting callers are answered.
    const bool failedAttempt = m_connecting && !m_initialized && !m_ready;
    // A session that had begun is only reported as closed. Reconnecting is left to the next
    // watcher tick or request, which starts again from the first address.
    if (m_initialized || m_ready) {
        m_initialized = false;
        m_ready = false;
        emit connectionChanged(false, QString());
        logInfo("AffinityMCPClient: SSE stream closed by host");
    }
    m_connecting = false;
    // Runs after failedAttempt is worked out and the flags are cleared, and before the next
    // address is opened.
    closeEventStream();
    if (failedAttempt)
        connectNextEndpoint();
}

// A peer that broke the rules loses its stream; the next candidate is tried.
void AffinityMCPClient::dropStream(const std::string& reason)
{
    logWarn("AffinityMCPClient: dropping the MCP stream at " + shown(m_currentStreamUrl) + ": " + reason);
    m_connecting = false;
    closeEventStream();
    connectNextEndpoint();
}

// --- reading the stream

void AffinityMCPClient::onSseReadyRead()
{
    QNetworkReply* reply = m_stream;
    // The reply is compared with m_stream on each pass because handling an event can close or
    // replace the stream.
    while (reply && reply == m_stream && reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(kReadChunkBytes);
        if (chunk.isEmpty())
            break;
        std::vector<SseEvent> events;
        if (!m_streamBuffer.append(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                                   events)) {
            dropStream("the event stream exceeded its size limit");
            return;
        }
        for (const SseEvent& event : events) {
            if (reply != m_stream)
                return;  // an event closed or replaced the stream
            // Events without data are skipped, except the endpoint event: with empty data,
            // handleEndpoint takes the server's root as the message address.
            if (!event.data.empty() || event.name == "endpoint")
                handleEvent(event);
        }
    }
}

void AffinityMCPClient::handleEvent(const SseEvent& event)
{
    if (event.name == "endpoint")
        handleEndpoint(QString::fromUtf8(event.data.data(), static_cast<qsizetype>(event.data.size())));
    else if (event.name == "message")
        handleMessage(event.data);
}

// Accepts a full address on the stream's own origin or a path on that server, then starts the
// handshake by posting initialize.
void AffinityMCPClient::handleEndpoint(const QString& data)
{
    const QUrl stream(m_currentStreamUrl);
    if (data.startsWith(QLatin1String("http://")) || data.startsWith(QLatin1String("https://"))) {
        // Our messages go to the server we opened the stream on, nowhere else.
        if (!Kernova::Platform::sameHttpOrigin(QUrl(data), stream)) {
            dropStream("the announced message address is on another server: " + shown(data));
            return;
        }
        m_messagesUrl = data;
    } else {
        QString host = stream.host();
        if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        QString base = stream.scheme() + QStringLiteral("://") + host;
        if (stream.port() != -1)
            base += QLatin1Char(':') + QString::number(stream.port());
        // A path without a leading slash is taken from the server's root, not from the stream's
        // own path.
        m_messagesUrl = data.startsWith(QLatin1Char('/')) ? base + data : base + QLatin1Char('/') + data;
    }
    logInfo("AffinityMCPClient: Connected to SSE endpoint: " + shown(m_messagesUrl));
    // A new session: ids of the last one must not match its answers.
    m_listId = -1;
    m_applyId = -1;
    m_initializeId = 1;
    m_lastRequestId = 1;
    sendRequest(QStringLiteral("initialize"), mcpInitializeParams(), m_initializeId);
}

// Routes each answer by its id. Unparsable messages and ids that match no current request are
// ignored, so an answer to a superseded listing has no effect.
void AffinityMCPClient::handleMessage(const std::string& data)
{
    const std::optional<McpMessage> message = parseMcpMessage(data);
    if (!message)
        return;
    if (message->id == m_initializeId) {
        if (!message->hasResult) {
            logError("AffinityMCPClient: initialize failed: " + escapePeerText(truncateUtf8(data, 512)));
            m_connecting = false;
            closeEventStream();
            connectNextEndpoint();
            return;
        }
        m_initialized = true;
        m_serverVersion = QString::fromStdString(message->serverVersion);
        sendNotification(QStringLiteral("notifications/initialized"), "{}");
        // Ids 1 and 2 belong to the handshake, so the first script of a session gets id 3.
        m_documentationId = 2;
        m_lastRequestId = 2;
        sendRequest(QStringLiteral("tools/call"), mcpToolCallParams("read_sdk_documentation_topic", R"({"filename":"preamble"})"),
                    m_documentationId);
    } else if (message->id == m_documentationId) {
        // The answer's arrival is what counts; its text is not looked at.
        m_ready = true;
        m_connecting = false;
        logInfo("AffinityMCPClient: Affinity MCP Server connected & ready (v" + shown(m_serverVersion) + ")");
        emit connectionChanged(true, m_serverVersion);
        if (!m_ready)
            return;  // a receiver closed the session
        // A waiting apply goes before any listing, since runApplyScript schedules a listing of its
        // own once the script has had time to work.
        if (m_pendingApply) {
            m_pendingApply = false;
            runApplyScript(m_pendingFamily, m_pendingStyle, m_pendingPostscript);
        } else {
            listDocumentFonts();
        }
    } else if (message->id == m_listId) {
        // The missing fonts signal, if the report changed, goes out before the caller's callback.
        processDocumentFonts(message->toolText);
        answer(m_documentsCallback, true, QString::fromStdString(message->toolText));
    } else if (message->id == m_applyId) {
        logInfo("AffinityMCPClient: Apply font result: " + escapePeerText(truncateUtf8(message->toolText, 512)));
        answer(m_applyCallback, true, QString::fromStdString(message->toolText));
    }
}

// --- sending

void AffinityMCPClient::sendRequest(const QString& method, const std::string& paramsJson, int id)
{
    if (m_messagesUrl.isEmpty())
        return;
    post(method, mcpRequestBody(method.toStdString(), paramsJson, id), false);
}

void AffinityMCPClient::sendNotification(const QString& method, const std::string& paramsJson)
{
    if (m_messagesUrl.isEmpty())
        return;
    // Sent without an id, which in JSON-RPC marks a message that expects no answer.
    post(method, mcpRequestBody(method.toStdString(), paramsJson, std::nullopt), true);
}

// Only delivery is checked here, and a failure is logged without telling the waiting caller. The
// real answer arrives on the event stream.
void AffinityMCPClient::post(const QString& method, const std::string& body, bool notification)
{
    QNetworkRequest request{QUrl(m_messagesUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    auto* call = Kernova::Platform::HttpCall::post(*m_network, request, QByteArray::fromStdString(body),
                                                   mcpPolicy(kMaxPostAnswerBytes, true), this);
    connect(call, &Kernova::Platform::HttpCall::finished, call, [call, method, notification] {
        call->deleteLater();
        const int status = call->status();
        const bool statusOk = status == 200 || status == 202;
        const bool error = call->failure() != Kernova::Platform::HttpCall::Failure::None
                        || (call->reply() && call->reply()->error() != QNetworkReply::NoError);
        // A notification fails only if there is an error and the status is neither 200 nor 202; a
        // request fails on either. A plain 204 is thus accepted for a notification but logged for
        // a request.
        const bool failed = notification ? error && !statusOk : error || !statusOk;
        if (failed) {
            const QString why = call->failure() == Kernova::Platform::HttpCall::Failure::None && call->reply()
                                    ? call->reply()->errorString()
                                    : call->failureText();
            logError(std::string("AffinityMCPClient: ") + (notification ? "Notification POST " : "POST ")
                     + method.toStdString() + " failed: code=" + std::to_string(status) + " err=" + shown(why));
        }
    });
}

// Returns the id so that the caller can recognise the answer in handleMessage. The number is used
// up even when there is no address to send to.
int AffinityMCPClient::sendScript(const std::string& script)
{
    const int id = ++m_lastRequestId;
    sendRequest(QStringLiteral("tools/call"), mcpExecuteScriptParams(script), id);
    return id;
}

void AffinityMCPClient::runApplyScript(const QString& family, const QString& style, const QString& postscriptName)
{
    if (m_messagesUrl.isEmpty()) {
        answer(m_applyCallback, false, QStringLiteral("No active Affinity MCP endpoint"));
        return;
    }
    // Only the latest id is remembered, so the answer to an earlier apply no longer reaches a
    // callback.
    m_applyId = sendScript(affinityApplyScript(family.toStdString(), style.toStdString(), postscriptName.toStdString()));
    // Runs on a timer rather than on the script's answer, so the listing is refreshed even if no
    // answer comes.
    QTimer::singleShot(600, this, &AffinityMCPClient::refreshAfterApply);
}

void AffinityMCPClient::listDocumentFonts()
{
    if (m_messagesUrl.isEmpty())
        return;
    m_listId = sendScript(affinityListingScript());
}

void AffinityMCPClient::refreshAfterApply()
{
    // Done before the new listing, so that its report is sent on even when it equals the last one.
    clearReportSignature();
    requestDocumentFonts();
}

// Turns a listing into a signal only when it differs from the last report, so regular polling
// stays quiet. Text that cannot be parsed leaves the remembered signature as it was.
void AffinityMCPClient::processDocumentFonts(const std::string& toolText)
{
    const std::optional<AffinityDocumentFonts> documents = parseAffinityDocumentFonts(toolText);
    if (!documents)
        return;
    const QString signature = QString::fromStdString(affinityReportSignature(*documents));
    if (signature == m_lastReportSignature)
        return;
    m_lastReportSignature = signature;
    if (!documents->fonts.empty())
        logInfo("AffinityMCPClient: Detected " + std::to_string(documents->fonts.size())
                + " missing font(s) in document '" + escapePeerText(documents->title) + "'");
    // Also sent when no fonts are missing, so receivers learn that an earlier report no longer
    // holds; only the log line is limited to non-empty lists.
    emit missingFontsDetected(QString::fromStdString(affinityReportJson(*documents)));
}
