/*
 * Keeps one TCP connection to Drawvane and talks over it in numbered JSON lines. A timer tick
 * either connects, trying the endpoints in turn, or asks for the document's fonts; a connection
 * counts as ready only once engine.commands is answered, and an apply asked for earlier waits
 * until then. handleLine() matches replies to requests by id. Font lists go to FontsWorker, whose
 * thread checks them and posts the result back to the client's thread, where a repeated report is
 * dropped. The destructor must end the worker before the rest is taken down.
 */
#include "connectors/DrawvaneMCPClient.h"

#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "connectors/DrawvaneFontStaging.h"
#include "connectors/HostControlPorts.h"
#include "connectors/PeerText.h"
#include "connectors/SystemFontNames.h"
#include "platform/Logger.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

using namespace Kernova::Connectors;

namespace {

constexpr qint64 kReadChunkBytes = 1 << 20;
// A reply line longer than this can only be a document's fonts; even its id
// is read on the worker.
constexpr std::size_t kParseOnWorkerAboveBytes = 64 * 1024;
const QString kControllerVersion = QStringLiteral("Drawvane 1.0");

// Text from the peer is cut before it is escaped, so the cut cannot split an escape sequence.
std::string shown(std::string_view text) { return escapePeerText(truncateUtf8(text, 512)); }

// Strips white space at both ends: in "  {}\r" first is 2 and last is 3, which leaves the two
// characters "{}". A blank line gives an empty string, which the reader skips.
std::string trimmed(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r\n\f\v");
    return line.substr(first, last - first + 1);
}

}  // namespace

// The document-fonts worker: a thread of its own that parses a "text.fonts"
// reply and checks each font; the reply being checked and at most one
// waiting (a newer reply replaces the one waiting). The answers are kept
// until forgotten or the activated families change.
struct DrawvaneMCPClient::FontsWorker {
    struct Job {
        std::string line;
        long long expectedId = 0;  // 0: the id was checked already
    };

    // Guards waiting, stopping, check, known and familiesKey, which the worker thread shares with
    // the client's thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> waiting;
    explicit FontsWorker(HostServices hostServices) : services(std::move(hostServices)) {}

    const HostServices services;
    bool stopping = false;
    FontAvailability check;                     // empty: the missing-font availability check
    std::unordered_map<std::string, bool> known;  // answers by family, style and PostScript name
    // Fingerprint of the activated families for which the answers in known were collected.
    std::size_t familiesKey = 0;
    std::thread thread;

    // Drops a waiting reply but lets the one being checked finish, so the join can take as long as
    // that check. The lock is released before the join because the worker needs it to see
    // stopping.
    ~FontsWorker()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // The thread starts with the first reply, and only that call's `done` is kept; later ones are
    // ignored, so every caller must pass an equivalent callback.
    void submit(Job job, std::function<void(DrawvaneDocumentFonts)> done)
    {
        {
            std::lock_guard lock(mutex);
            waiting = std::move(job);
            if (!thread.joinable())
                thread = std::thread([this, done = std::move(done)] { run(done); });
        }
        wake.notify_one();
    }

    void forget()
    {
        std::lock_guard lock(mutex);
        known.clear();
    }

    void setCheck(FontAvailability availability)
    {
        std::lock_guard lock(mutex);
        check = std::move(availability);
        known.clear();
    }

private:
    void run(const std::function<void(DrawvaneDocumentFonts)>& done)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The predicate covers a reply submitted before the thread got here, whose
                // notification nobody was waiting for.
                wake.wait(lock, [&] { return stopping || waiting.has_value(); });
                if (stopping)
                    return;
                // Moved out under the lock, so the long check runs without it and a newer reply
                // can queue up meanwhile.
                job = std::move(*waiting);
                waiting.reset();
            }
            if (std::optional<DrawvaneDocumentFonts> fonts = checkFonts(job))
                done(std::move(*fonts));
        }
    }

    std::optional<DrawvaneDocumentFonts> checkFonts(const Job& job)
    {
        // Long lines arrive with their id unread. One that is no valid reply, or answers another
        // request, ends here and no report is made.
        if (job.expectedId != 0) {
            const std::optional<DrawvaneReply> reply = parseDrawvaneReply(job.line);
            if (!reply || reply->id != job.expectedId) {
                logWarn("DrawvaneMCPClient: ignored a reply of " + std::to_string(job.line.size())
                        + " bytes that answers no document-fonts request");
                return std::nullopt;
            }
        }
        // Fonts activated since the last reply make earlier answers stale.
        std::size_t key = 0;
        // XOR gives the same key in whatever order the set is walked. The count is mixed in as
        // well, so that sets of different sizes whose hashes happen to cancel out alike still
        // differ.
        const std::unordered_set<std::string> families = services.activator().getActiveFamilyNames();
        for (const std::string& family : families)
            key ^= std::hash<std::string>{}(family);
        key ^= families.size() * 0x9e3779b97f4a7c15ULL;
        FontAvailability isAvailable;
        {
            std::lock_guard lock(mutex);
            if (key != familiesKey) {
                familiesKey = key;
                known.clear();
            }
            // A copy, so that setCheck() can replace the function while this reply is still being
            // checked.
            isAvailable = check;
        }
        return parseDrawvaneDocumentFonts(
            job.line, [&](const std::string& family, const std::string& style, const std::string& postscript) {
                // A font without family and PostScript name cannot be looked up, so it counts as
                // available and is not reported.
                if (family.empty() && postscript.empty())
                    return true;
                // The separator keeps the parts apart: without it, family "A" with style "BC" and
                // family "AB" with style "C" would share one answer.
                const std::string name = family + '\x1f' + style + '\x1f' + postscript;
                {
                    std::lock_guard lock(mutex);
                    if (const auto it = known.find(name); it != known.end())
                        return it->second;
                }
                // Runs without the lock: the check can take seconds, and submit() or forget() on
                // the client's thread would be stuck for that long.
                const bool available = isAvailable ? isAvailable(family, style, postscript)
                                                   : isMissingFontAlreadyAvailable(family, postscript, style, services);
                std::lock_guard lock(mutex);
                known.emplace(name, available);
                return available;
            });
    }
};

// Members are initialised in the order of their declaration, so the worker copies `services`
// before m_services takes them by move. Keep m_fontsWorker declared ahead of m_services.
DrawvaneMCPClient::DrawvaneMCPClient(HostServices services, QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_watcher(new QTimer(this))
    , m_endpoints(hostControlPortsReachable() ? QVector<DrawvaneEndpoint>{{QStringLiteral("127.0.0.1"), 7979},
                                                                          {QStringLiteral("::1"), 7979},
                                                                          {QStringLiteral("127.0.0.1"), 7980},
                                                                          {QStringLiteral("::1"), 7980}}
                                              : QVector<DrawvaneEndpoint>{})
    , m_fontsWorker(std::make_shared<FontsWorker>(services))
    , m_fontsFolder(drawvaneFontsFolder())
    , m_services(std::move(services))
{
    // The peer is on this machine, so a proxy set for the application must not come into play.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, &DrawvaneMCPClient::onSocketConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &DrawvaneMCPClient::onSocketDisconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &DrawvaneMCPClient::onSocketReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &DrawvaneMCPClient::onSocketError);
    connect(m_watcher, &QTimer::timeout, this, &DrawvaneMCPClient::onWatcherTick);
}

// The worker's callback holds a plain pointer to this client, so its thread is joined while the
// client is still whole. The socket's signals are cut before it closes, which means that no
// connectionChanged is emitted from here. Closing waits at most 300 ms for data still to be
// written.
DrawvaneMCPClient::~DrawvaneMCPClient()
{
    // The worker ends before the client: a report it posts later is dropped
    // with the client's events.
    m_fontsWorker.reset();
    stopWatcher();
    // No signal of the socket may reach a half-destroyed client.
    disconnect(m_socket, nullptr, this, nullptr);
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(300);
    }
    m_readBuffer.clear();
    m_connected = m_ready = m_connecting = false;
}

// The host must be a literal address: a name such as "localhost" does not parse as one and is
// dropped with a warning. A connection already open stays as it is; the new list counts from the
// next attempt.
void DrawvaneMCPClient::setEndpoints(const QVector<DrawvaneEndpoint>& endpoints)
{
    m_endpoints.clear();
    for (const DrawvaneEndpoint& endpoint : endpoints) {
        if (QHostAddress(endpoint.host).isLoopback())
            m_endpoints << endpoint;
        else
            logWarn("DrawvaneMCPClient: ignoring a non-loopback control address: " + shown(endpoint.host.toStdString()));
    }
}

void DrawvaneMCPClient::setFontAvailability(FontAvailability availability)
{
    m_fontsWorker->setCheck(std::move(availability));
}

void DrawvaneMCPClient::forgetFontAvailability()
{
    m_fontsWorker->forget();
}

// --- watcher and connection

void DrawvaneMCPClient::startWatcher(int intervalMs)
{
    // A watcher already running keeps its old interval; stop it first to change that.
    if (m_watcher->isActive())
        return;
    m_watcher->start(intervalMs);
    logInfo("DrawvaneMCPClient: Background control watcher started (interval=" + std::to_string(intervalMs) + "ms)");
    // The first attempt comes after half a second instead of a whole interval.
    QTimer::singleShot(500, this, &DrawvaneMCPClient::onWatcherTick);
}

void DrawvaneMCPClient::stopWatcher()
{
    if (!m_watcher->isActive())
        return;
    m_watcher->stop();
    logInfo("DrawvaneMCPClient: Background control watcher stopped");
}

void DrawvaneMCPClient::onWatcherTick()
{
    // Once the connection is ready, each tick is a poll of the document's fonts.
    if (m_connected && m_ready) {
        requestDocumentFonts();
        return;
    }
    // An attempt under way is left alone; starting again would abort it and return to the first
    // endpoint.
    if (m_connecting || m_socket->state() == QAbstractSocket::ConnectingState
        || m_socket->state() == QAbstractSocket::HostLookupState)
        return;
    if (m_endpoints.isEmpty()) {
        if (!m_notedNoAddress)
            logInfo("DrawvaneMCPClient: no control address to try; the watcher stays idle");
        m_notedNoAddress = true;
        return;
    }
    // Also reached when the socket is connected but engine.commands is still unanswered:
    // connectNextEndpoint() then aborts that connection and the search starts over.
    m_endpointIndex = 0;
    connectNextEndpoint();
}

void DrawvaneMCPClient::connectNextEndpoint()
{
    // Every endpoint has failed. The search rests until the next tick or applyFont() begins again
    // at the first one; an apply still pending is kept.
    if (m_endpointIndex >= m_endpoints.size()) {
        m_connecting = false;
        m_endpointIndex = 0;
        return;
    }
    // Aborting a connection reports its end first (which clears the flags).
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    // Set only after the abort above, whose disconnected signal would reset it.
    m_connecting = true;
    m_readBuffer.clear();
    const DrawvaneEndpoint& endpoint = m_endpoints.at(m_endpointIndex);
    m_socket->connectToHost(endpoint.host, endpoint.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void DrawvaneMCPClient::onSocketError()
{
    if (!m_connecting)
        return;
    ++m_endpointIndex;
    // Queued: the socket is still inside its error emission.
    QMetaObject::invokeMethod(this, &DrawvaneMCPClient::connectNextEndpoint, Qt::QueuedConnection);
}

void DrawvaneMCPClient::onSocketConnected()
{
    m_connected = true;
    m_connecting = false;
    // value() yields an empty endpoint instead of failing if setEndpoints() has shortened the list
    // since the attempt began.
    const DrawvaneEndpoint endpoint = m_endpoints.value(m_endpointIndex);
    logInfo("DrawvaneMCPClient: Socket connected to Drawvane loopback (" + endpoint.host.toStdString() + ":"
            + std::to_string(endpoint.port) + ")");
    // A TCP connection alone does not show that Drawvane is answering; m_ready waits for the reply
    // with this id.
    m_commandsRequestId = nextId();
    sendRequest("engine.commands", "{}", m_commandsRequestId);
}

void DrawvaneMCPClient::onSocketDisconnected()
{
    // Read before the flags are cleared: an attempt that never got through ends without a
    // connectionChanged signal.
    const bool wasUp = m_connected || m_ready;
    m_connected = m_ready = m_connecting = false;
    // Half a line from the old connection must not be joined to the first line of the next.
    m_readBuffer.clear();
    if (wasUp) {
        logInfo("DrawvaneMCPClient: Disconnected from Drawvane loopback");
        emit connectionChanged(false, QString());
    }
}

// --- lines

void DrawvaneMCPClient::sendRequest(const char* method, const std::string& paramsJson, int id)
{
    // Without a connection the request is dropped silently, so callers that need a reply check
    // isReady() first.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const std::string line = drawvaneRequestLine(id, method, paramsJson);
    m_socket->write(line.data(), static_cast<qint64>(line.size()));
    m_socket->flush();
}

void DrawvaneMCPClient::onSocketReadyRead()
{
    // Reads on until the socket is empty, in chunks of at most 1 MiB; a chunk may hold several
    // lines or only part of one.
    while (m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(kReadChunkBytes);
        if (chunk.isEmpty())
            break;
        std::vector<std::string> lines;
        if (!m_readBuffer.append(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())), lines)) {
            logWarn("DrawvaneMCPClient: dropping the control connection: a line exceeded its size limit");
            m_readBuffer.clear();
            m_socket->abort();
            return;
        }
        for (const std::string& raw : lines) {
            // Handling a line can emit signals or run a callback that closes the connection; the
            // lines left over then belong to a finished session.
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return;
            const std::string line = trimmed(raw);
            if (!line.empty())
                handleLine(line);
        }
    }
}

void DrawvaneMCPClient::handleLine(const std::string& line)
{
    // A line of 65536 bytes is still parsed here, one of 65537 goes to the worker unread. The id
    // is passed along so that the worker can make the comparison skipped here.
    if (line.size() > kParseOnWorkerAboveBytes && m_fontsRequestId > 0) {
        processDocumentFonts(line, m_fontsRequestId);
        return;
    }
    const std::optional<DrawvaneReply> reply = parseDrawvaneReply(line);
    if (!reply)
        return;
    // Any parsed reply with this id makes the client ready; its ok flag is not consulted.
    if (reply->id == m_commandsRequestId) {
        m_ready = true;
        m_controllerVersion = kControllerVersion;
        logInfo("DrawvaneMCPClient: Drawvane loopback controller connected & ready (v" + m_controllerVersion.toStdString()
                + ")");
        // The fonts on the machine may have changed while there was no connection.
        forgetFontAvailability();
        emit connectionChanged(true, m_controllerVersion);
        // A receiver of connectionChanged may have closed the connection.
        if (!isReady())
            return;
        if (m_pendingApply) {
            // Cleared before sending, so a later reconnect does not apply the same font again. The
            // pending apply takes the place of the first font scan, which the next tick makes up
            // for.
            m_pendingApply = false;
            sendApplyCommands(m_pendingFamily, m_pendingStyle, m_pendingPostscript, m_pendingFilePath);
        } else {
            requestDocumentFonts();
        }
    } else if (reply->id == m_fontsRequestId) {
        // The id was matched just above, and 0 tells the worker not to check it again.
        processDocumentFonts(line, 0);
    } else if (reply->id == m_applyRequestId) {
        logInfo("DrawvaneMCPClient: Apply font response received: " + shown(line));
        // Taken out before it is called, so that a callback which starts another applyFont() does
        // not have its new callback wiped.
        Callback callback = std::move(m_applyCallback);
        m_applyCallback = nullptr;
        if (!callback)
            return;
        if (reply->ok)
            callback(true, QStringLiteral("Font applied to Drawvane selection"));
        else
            callback(false, reply->error.empty() ? QStringLiteral("Could not apply font")
                                                 : QString::fromStdString(reply->error));
    }
}

// --- requests

void DrawvaneMCPClient::requestDocumentFonts()
{
    if (!isReady())
        return;
    // Only the latest request counts: a late reply to an earlier one no longer matches this id.
    m_fontsRequestId = nextId();
    sendRequest("engine.execute", drawvaneExecuteParams("text.fonts"), m_fontsRequestId);
}

void DrawvaneMCPClient::applyFont(const QString& familyName, const QString& styleName, const QString& postscriptName,
                                  const QString& filePath, Callback callback)
{
    // There is room for one apply only. A further call before the reply replaces this callback
    // and, while not yet ready, the pending font as well.
    m_applyCallback = std::move(callback);
    if (!filePath.isEmpty())
        stageFontFile(filePath);
    if (isReady()) {
        sendApplyCommands(familyName, styleName, postscriptName, filePath);
        return;
    }
    // Kept until the engine.commands reply arrives, when handleLine() sends it.
    m_pendingFamily = familyName;
    m_pendingStyle = styleName;
    m_pendingPostscript = postscriptName;
    m_pendingFilePath = filePath;
    m_pendingApply = true;
    // The attempt already under way will pick up the pending font once it is ready.
    if (m_connecting || m_socket->state() == QAbstractSocket::ConnectingState
        || m_socket->state() == QAbstractSocket::HostLookupState)
        return;
    m_endpointIndex = 0;
    connectNextEndpoint();
}

void DrawvaneMCPClient::sendApplyCommands(const QString& family, const QString& style, const QString& postscript,
                                          const QString& filePath)
{
    if (!isReady())
        return;
    // For a pending apply this repeats the staging done in applyFont(), possibly much later; a
    // file still in place is simply recognised.
    if (!filePath.isEmpty())
        stageFontFile(filePath);
    // The rescan is sent ahead of the style, so that a font staged just now can be known by the
    // time it is asked for.
    sendRequest("engine.execute", drawvaneExecuteParams("text.rescanFonts"), nextId());
    // Only the text.setStyle reply decides the callback. The ids of the other two requests are not
    // kept, so their replies match nothing in handleLine().
    m_applyRequestId = nextId();
    sendRequest("engine.execute",
                drawvaneExecuteParams("text.setStyle", drawvaneSetStyleParams(family.toStdString(), style.toStdString(),
                                                                              postscript.toStdString())),
                m_applyRequestId);
    sendRequest("engine.execute",
                drawvaneExecuteParams("object.setProps", drawvaneSetPropsParams(family.toStdString(), style.toStdString())),
                nextId());
    // The font just applied may have been reported missing before, so the next scan has to ask
    // again.
    forgetFontAvailability();
    if (m_announceFontChange)
        m_announceFontChange();
    else
        m_services.broadcaster().requestBroadcast();
    logInfo("DrawvaneMCPClient: Sent text.setStyle for: " + shown((family + QLatin1Char(' ') + style).toStdString()));
}

// Does nothing unless the connection is ready, and nothing is queued for later. The rescan is sent
// before the redraw, so that the redraw can use what it finds.
void DrawvaneMCPClient::rescanAndRedraw()
{
    if (!isReady())
        return;
    logInfo("DrawvaneMCPClient: Requesting font rescan and redraw in Drawvane");
    sendRequest("engine.execute", drawvaneExecuteParams("text.rescanFonts"), nextId());
    sendRequest("engine.execute", drawvaneExecuteParams("document.redraw"), nextId());
}

// The result is not used: an apply goes ahead even when nothing was staged, as with a font the
// system manages.
void DrawvaneMCPClient::stageFontFile(const QString& filePath)
{
    stageDrawvaneFont(filePath, m_fontsFolder);
}

// --- document fonts

void DrawvaneMCPClient::processDocumentFonts(std::string line, long long expectedId)
{
    // This callback runs on the worker's thread, so it touches no member and only queues the
    // report for the client's own thread.
    m_fontsWorker->submit({std::move(line), expectedId}, [this](DrawvaneDocumentFonts fonts) {
        QMetaObject::invokeMethod(
            this, [this, fonts = std::move(fonts)] { reportDocumentFonts(fonts); }, Qt::QueuedConnection);
    });
}

// Scans repeat with every tick, so a result with the same signature as the last report is dropped
// until clearReportSignature() is called. A scan with nothing missing leaves that signature as it
// is.
void DrawvaneMCPClient::reportDocumentFonts(const DrawvaneDocumentFonts& fonts)
{
    if (fonts.missing.empty())
        return;
    const QString signature = QString::fromStdString(drawvaneReportSignature(fonts));
    if (signature == m_lastReportSignature)
        return;
    m_lastReportSignature = signature;
    if (fonts.cut)
        logWarn("DrawvaneMCPClient: the Drawvane document '" + shown(fonts.title) + "' lists more fonts than are checked; "
                "the report is cut at " + std::to_string(fonts.missing.size()) + " font(s)");
    logInfo("DrawvaneMCPClient: Detected " + std::to_string(fonts.missing.size()) + " text font(s) in Drawvane document '"
            + shown(fonts.title) + "'");
    emit missingFontsDetected(QString::fromStdString(drawvaneReportJson(fonts)));
}
