// The update members of the settings controller: the version check against
// the web service, the download of a signed package into the per-user
// Updates folder, and the hand-over to kernova-updater.
#include "settings/FontSettingsController.h"
#include "platform/DataPaths.h"
#include "platform/HttpCall.h"
#include "platform/ProgramSettings.h"

#include "platform/Logger.h"
#include "platform/UpdateSignature.h"
#include "settings/SettingsStore.h"
#include "settings/UpdateInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <sys/stat.h>

using namespace Kernova::Settings;

namespace {

constexpr const char* kLastCheckedKey = "Update/LastCheckedEpoch";
// Four hours (4 x 3600 s). It limits automatic checks only; a manual one skips it.
constexpr qint64 kThrottleSeconds = 14400;
constexpr int kCheckTimeoutMs = 8000;
// The finished package's name, the same for every version. While loading, the file carries ".part"
// after it, and the signature is kept beside it with ".sig".
const QString kPackageName = QStringLiteral("Kernova_Patch.zip");
const QString kMismatchToast = QStringLiteral("Update verification failed: stale cache checksum mismatch. Please retry.");
const QString kUnsignedToast = QStringLiteral("Update verification failed: the package is not signed by Kernova.");
const QString kDownloadFailedToast = QStringLiteral("Update download failed. Please try again.");

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Whole mebibytes are shown as MiB, other caps in bytes: 209715200 leaves no remainder by 1048576
// and shifts down to "200 MiB", while 1500000 is printed as "1500000 bytes".
QString packageTooLarge(qint64 cap)
{
    return cap % (qint64(1) << 20) == 0 ? QStringLiteral("the package is larger than %1 MiB").arg(cap >> 20)
                                        : QStringLiteral("the package is larger than %1 bytes").arg(cap);
}

// Every request of the update machinery: the product's User-Agent and TLS
// 1.2 or later.
QNetworkRequest updateRequest(const QUrl& url, const QString& appVersion)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kernova-Desktop/") + appVersion);
    // This is a copy of the default configuration, so the TLS minimum applies to this request and
    // leaves the process-wide default alone.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(tls);
    return request;
}

// Update addresses are https anywhere or plain http to this computer, and
// so are their redirects (the HTTP call's own rules, with no host list).
Kernova::Platform::HttpCall* sendUpdateRequest(QNetworkAccessManager& network, const QNetworkRequest& request,
                                               qint64 maxBytes, int stallMs, bool collectBody, QObject* parent)
{
    Kernova::Platform::HttpPolicy policy;
    policy.maxBytes = maxBytes;
    policy.stallMs = stallMs;
    policy.collectBody = collectBody;
    auto* call = Kernova::Platform::HttpCall::get(network, request, policy, parent);
    // The handler only logs. It does not call ignoreSslErrors(), so it does not let a connection
    // with certificate errors go on.
    if (QNetworkReply* reply = call->reply())
        QObject::connect(reply, &QNetworkReply::sslErrors, call, [](const QList<QSslError>& errors) {
            for (const QSslError& e : errors)
                logWarn("FontSettingsController: SSL Warning: " + utf8(e.errorString()));
        });
    return call;
}

// Why a call failed: what the server or the network said, else the call's rule.
QString failureOf(const Kernova::Platform::HttpCall& call)
{
    using Failure = Kernova::Platform::HttpCall::Failure;
    // The reply's own text is used only when the call did not stop for one of its rules. After
    // such a stop the reply could at best report a cancelled operation, which would hide the real
    // reason.
    if (call.reply() && (call.failure() == Failure::None || call.failure() == Failure::Transfer)
        && call.reply()->error() != QNetworkReply::NoError)
        return call.reply()->errorString();
    return call.failureText();
}

}  // namespace

// Created on first use and owned by the controller; checks and downloads share this one manager.
QNetworkAccessManager* FontSettingsController::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

// Replaces the whole set and merges nothing, so the caller has to fill in startDetached,
// openExternal and quit as well as the limits. It must run after initUpdateState(), which would
// overwrite those three functions.
void FontSettingsController::setUpdateSeams(UpdateSeams seams)
{
    m_updateSeams = std::move(seams);
}

// Only builds the path. startSelectiveUpdateDownload() creates the folder and sets its
// permissions.
QString FontSettingsController::updatesFolder()
{
    return QString::fromStdString((Kernova::Platform::applicationDataDirectory() / "Updates").string());
}

void FontSettingsController::initUpdateState()
{
    m_updateSeams.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    m_updateSeams.openExternal = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // The queued call lets applyUpdateAndRestart() return before the event loop handles the quit.
    m_updateSeams.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    // With this as the context object, the timer does not fire into a controller that has been
    // destroyed. The first check is an automatic one, so the throttle applies to it.
    QTimer::singleShot(6000, this, [this] { checkForUpdates(false); });
}

// --- the check ------------------------------------------------------------------

void FontSettingsController::checkForUpdates(bool forceManual)
{
    // With no stored time the value is 0, which the throttle test below treats as never checked.
    const qint64 stored = Kernova::Platform::ProgramSettings().value(QLatin1String(kLastCheckedKey), 0).toLongLong();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!forceManual) {
        // Once an update is known, an automatic check sends nothing. It only withdraws the offer
        // when the found version is no longer newer than the running one.
        if (m_updateCheck.available()) {
            if (!isNewerVersion(m_updateCheck.latestVersion(), currentAppVersion())) {
                m_updateCheck.setAvailable(false);
                emit updateStatusChanged();
            }
            return;
        }
        // A clock set back (negative difference) holds checks back too.
        if (stored > 0 && now - stored < kThrottleSeconds)
            return;
    }
    // This guard holds for manual checks too, so there is at most one check under way.
    // handleUpdateReply() lifts it.
    if (m_updateCheck.checking()) {
        logInfo("FontSettingsController: Update check request already in-flight.");
        return;
    }

    QString addressError;
    const QUrl endpoint = updateEndpoint(&addressError);
    if (!endpoint.isValid()) {
        // Nothing is sent without a configured, acceptable address.
        const std::string line = "FontSettingsController: Update check not sent: " + utf8(addressError);
        if (forceManual)
            logWarn(line);
        else
            logInfo(line);
        // A manual check shows the reason in the status line and a toast. An automatic one goes
        // back to "Ready", so a problem the user did not ask about stays in the log.
        m_updateCheck.setStatus(forceManual ? addressError : QStringLiteral("Ready"));
        if (forceManual)
            triggerToast(QStringLiteral("Check failed: ") + addressError, QStringLiteral("warning"));
        emit updateStatusChanged();
        return;
    }

    // Set only after the returns above, because from here on only a finished call clears the flag.
    m_updateCheck.setChecking(true);
    m_updateCheck.setStatus(QStringLiteral("Checking for updates..."));
    emit updateStatusChanged();

    // The current second makes the address differ from one check to the next, so a cache that goes
    // by the full address does not answer with an old reply.
    const QString address = withQueryItem(endpoint.toString(QUrl::FullyEncoded), QStringLiteral("_t=%1").arg(now));
    // A body over the cap is not read into memory.
    Kernova::Platform::HttpCall* call =
        sendUpdateRequest(*network(), updateRequest(QUrl(address, QUrl::StrictMode), currentAppVersion()),
                          kMaxUpdateReplyBytes, kCheckTimeoutMs, true, this);
    // The lambda carries forceManual along, since the reply handler needs it to choose between
    // toasts and silence.
    connect(call, &Kernova::Platform::HttpCall::finished, this,
            [this, call, forceManual] { handleUpdateReply(call, forceManual); });
}

void FontSettingsController::handleUpdateReply(Kernova::Platform::HttpCall* call, bool forceManual)
{
    call->deleteLater();
    // Cleared before any return below; otherwise a failed check would block all later ones as
    // already in flight.
    m_updateCheck.setChecking(false);

    QString error;
    std::optional<UpdateInfo> info;
    // The size in this text is written out and not taken from kMaxUpdateReplyBytes, so the two
    // have to be changed together.
    if (call->failure() == Kernova::Platform::HttpCall::Failure::TooLarge)
        error = QStringLiteral("The update information is larger than 1 MiB.");
    else if (!call->succeeded())
        error = failureOf(*call);
    // The body is parsed only when the call itself succeeded. A parse failure leaves info empty
    // and fills error, so transport and format problems share the branch below.
    if (error.isEmpty())
        info = parseUpdateInfo(call->body(), &error);

    if (!info) {
        logWarn("FontSettingsController: Update check query failed: " + utf8(error));
        if (forceManual) {
            m_updateCheck.setStatus(QStringLiteral("Check failed: ") + error);
            triggerToast(QStringLiteral("Unable to check for updates. Please check your internet connection."),
                     QStringLiteral("warning"));
        } else {
            m_updateCheck.setStatus(QStringLiteral("Ready"));
        }
        emit updateStatusChanged();
        return;
    }

    // The information is taken over whether or not the version is newer, so a server notice can
    // reach the user even when the program is up to date.
    if (m_updateCheck.take(*info))
        emit serverNoticeChanged();

    if (isNewerVersion(info->version, currentAppVersion())) {
        m_updateCheck.setAvailable(true);
        m_updateCheck.setStatus(QStringLiteral("Update Available (v%1 is ready to download)").arg(info->version));
        logInfo("FontSettingsController: Update found: v" + utf8(info->version));
        if (forceManual)
            triggerToast(QStringLiteral("New update available: v") + info->version);
    } else {
        m_updateCheck.setAvailable(false);
        m_updateCheck.setStatus(QStringLiteral("You're up to date (Version %1 is the latest version)").arg(currentAppVersion()));
        logInfo("FontSettingsController: App is up to date: v" + utf8(currentAppVersion()));
        if (forceManual)
            triggerToast(QStringLiteral("You're running the latest version of Kernova."));
    }
    emit updateStatusChanged();
}

// --- the download ---------------------------------------------------------------

void FontSettingsController::startSelectiveUpdateDownload()
{
    // Only one download runs at a time, which the fixed package name and its single ".part" file
    // depend on.
    if (m_download.running()) {
        logWarn("FontSettingsController: Download already in progress.");
        return;
    }
    const QString address = m_updateCheck.packageAddress();
    if (address.isEmpty()) {
        // Without a package only the full installer is left, and that is
        // the user's to fetch and run: open its page instead.
        openUpdateDownloadUrl();
        return;
    }
    if (Kernova::Platform::builtInUpdatePublicKey().empty()) {
        // Built without a release key: no package could ever be verified.
        logError("FontSettingsController: this build has no update signing key, so updates are turned off.");
        triggerToast(QStringLiteral("Updates are turned off in this build (no update signing key)."));
        return;
    }
    const QUrl url(address, QUrl::TolerantMode);
    // The address came from the service's reply, so it is tested before any request is made and
    // before older package files are removed.
    if (!isAcceptableUpdateAddress(url)) {
        logError("FontSettingsController: refused an update package address that is not https: " + utf8(address));
        triggerToast(QStringLiteral("Download URL not available."));
        return;
    }

    const QString folder = updatesFolder();
    // mkpath() also succeeds for a folder that already exists, so the chmod is what narrows an
    // existing one to its owner. If either step fails, no download starts.
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        logError("FontSettingsController: Failed to open target file for writing: " + utf8(folder));
        triggerToast(QStringLiteral("Failed to initialize update package storage."));
        return;
    }
    const QString packagePath = folder + QLatin1Char('/') + kPackageName;
    // The leftovers have to go: QFile::rename() does not overwrite, so an old package would make
    // the final rename in finishUpdateDownload() fail. An old signature must not stay beside a new
    // package either.
    QFile::remove(packagePath);
    QFile::remove(packagePath + QStringLiteral(".sig"));
    auto file = std::make_unique<QFile>(packagePath + QStringLiteral(".part"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logError("FontSettingsController: Failed to open target file for writing: " + utf8(file->fileName()));
        triggerToast(QStringLiteral("Failed to initialize update package storage."));
        return;
    }
    // Owner-only access is set while the file is still empty.
    file->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Ownership of the open file moves to m_download, and the local pointer is null from here on.
    m_download.start(std::move(file), packagePath);
    emit updateDownloadStateChanged();
    triggerToast(QStringLiteral("Starting update download in background..."));

    // A package announced or grown past the cap is refused before its bytes
    // come; a transfer without data for the stall time is aborted.
    Kernova::Platform::HttpCall* call =
        sendUpdateRequest(*network(), updateRequest(url, currentAppVersion()), m_updateSeams.maxPackageBytes,
                          int(m_updateSeams.stallTimeout.count()), false, this);
    // Registered before the handlers are connected, because each of them first asks
    // isTransfer(call) and would otherwise treat its own call as a stranger.
    m_download.setTransfer(call);
    if (QNetworkReply* reply = call->reply()) {
        connect(reply, &QNetworkReply::downloadProgress, this, [this, call](qint64 received, qint64 total) {
            // Signals of a call that was cancelled or replaced can still arrive. This test keeps
            // them from changing the progress of a newer download.
            if (!m_download.isTransfer(call) || call->isFinished())
                return;
            m_download.setProgress(received, total);
            emit updateDownloadStateChanged();
        });
        // The call was made with collectBody off, so the data is moved to disk here as it comes in
        // and the package is not gathered in memory.
        connect(reply, &QNetworkReply::readyRead, this, [this, call, reply] {
            if (!m_download.isTransfer(call) || !m_download.part() || call->isFinished()
                || call->failure() != Kernova::Platform::HttpCall::Failure::None)
                return;
            // A failed write aborts the call, since the rest of the transfer would be of no use.
            if (!m_download.write(reply->readAll()))
                call->abort();
        });
    }
    connect(call, &Kernova::Platform::HttpCall::finished, this, [this, call] {
        // A call that was cancelled is no longer the current transfer, so it is only deleted here
        // and the verification is not run for it.
        if (!m_download.isTransfer(call)) {
            call->deleteLater();
            return;
        }
        finishUpdateDownload();
    });
}

// The common end of every failed download: the partial download is dropped before the signal, so
// listeners see the state without it. Callers log the details first, because the toast is general.
void FontSettingsController::failUpdateDownload(const QString& toast)
{
    m_download.discard();
    emit updateDownloadStateChanged();
    triggerToast(toast);
}

void FontSettingsController::finishUpdateDownload()
{
    Kernova::Platform::HttpCall* call = m_download.takeTransfer();
    // Deletion waits for the event loop, so the call and its reply stay usable through the rest of
    // this method.
    call->deleteLater();
    m_download.stop();
    using Failure = Kernova::Platform::HttpCall::Failure;
    // A failure already recorded in m_download comes first, and each later test runs only while
    // error is empty. The cause that stopped the transfer is therefore not replaced by the abort
    // that followed it.
    QString error = m_download.failure();
    if (error.isEmpty() && call->failure() == Failure::TooLarge) {
        error = packageTooLarge(m_updateSeams.maxPackageBytes);
        m_download.setFailure(error);
    } else if (error.isEmpty() && call->failure() == Failure::Stalled) {
        // The timeout is in milliseconds and the division is in floating point, so 1500 reads as
        // "1.5 s".
        error = QStringLiteral("no data arrived for %1 s").arg(m_updateSeams.stallTimeout.count() / 1000.0);
        m_download.setFailure(error);
    } else if (error.isEmpty() && !call->succeeded()) {
        error = failureOf(*call);
    }
    if (error.isEmpty() && m_download.part() && call->reply()) {
        // Bytes may have arrived after the last readyRead, or been left by it once the call was
        // marked finished. Without this step the end of the package could be missing and the hash
        // would not match.
        const QByteArray rest = call->reply()->readAll();
        if (m_download.part()->write(rest) != rest.size())
            error = m_download.part()->errorString();
    }
    if (!error.isEmpty()) {
        logError("FontSettingsController: Update download failed: " + utf8(error));
        failUpdateDownload(kDownloadFailedToast);
        return;
    }
    QFile& part = *m_download.part();
    part.flush();
    // Closed so that it can be opened again for reading. The hash is taken from what is on disk,
    // so data lost on the way there shows up as a mismatch.
    part.close();

    // Integrity first (the service's hash), then authenticity (the
    // project's signature); the package is read back once for both.
    QByteArray bytes;
    // If the file cannot be opened, bytes stays empty and the check below refuses the package.
    if (part.open(QIODevice::ReadOnly)) {
        bytes = part.read(m_updateSeams.maxPackageBytes + 1);
        part.close();
    }
    // Both hashes are compared in upper case and the expected one is trimmed, so the service may
    // send either case or surrounding spaces.
    const QString expected = m_updateCheck.packageSha256().trimmed().toUpper();
    const QString actual = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper());
    // A missing hash counts as a failure, not as permission to skip the check.
    if (expected.isEmpty() || bytes.isEmpty()) {
        logError("FontSettingsController: Update package not verified: "
                 + std::string(expected.isEmpty() ? "the update information gave no package hash" : "the package could not be read back"));
        failUpdateDownload(kMismatchToast);
        return;
    }
    if (expected != actual) {
        logError("FontSettingsController: SHA-256 checksum mismatch! Expected: " + utf8(expected) + ", Got: " + utf8(actual));
        failUpdateDownload(kMismatchToast);
        return;
    }
    logInfo("FontSettingsController: Cryptographic SHA-256 verified successfully: " + utf8(actual));
    const QByteArray sig = m_updateCheck.packageSignature();
    // The signature is checked over the same bytes in memory that were just hashed, not over a
    // second read of the file.
    const auto signature = Kernova::Platform::verifyUpdatePackage(
        std::string_view(bytes.constData(), std::size_t(bytes.size())), std::string_view(sig.constData(), std::size_t(sig.size())));
    if (!signature.ok) {
        logError("FontSettingsController: Update package refused: " + signature.error);
        failUpdateDownload(kUnsignedToast);
        return;
    }

    const QString packagePath = m_download.packagePath();
    QFile sigFile(packagePath + QStringLiteral(".sig"));
    // The chain stops at the first failure, and the permissions are narrowed before any content is
    // written.
    const bool sigWritten = sigFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
                            && sigFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
                            && sigFile.write(sig) == sig.size();
    sigFile.close();
    // The signature is stored first and the package renamed last, so the final package name
    // appears only after the signature was written. If the rename fails, the signature is removed
    // again.
    if (!sigWritten || !part.rename(packagePath)) {
        logError("FontSettingsController: Update download failed: could not keep the verified package at " + utf8(packagePath));
        QFile::remove(sigFile.fileName());
        failUpdateDownload(kDownloadFailedToast);
        return;
    }
    m_download.keep();
    emit updateDownloadStateChanged();
    logInfo("FontSettingsController: Update download finished successfully: " + utf8(packagePath));
    triggerToast(QStringLiteral("Update v") + m_updateCheck.latestVersion() + QStringLiteral(" ready! Click Restart to apply."));
}

// Works without a running transfer as well: the state is still reset and the signal sent.
void FontSettingsController::cancelUpdateDownload()
{
    // Forgotten first, so its completion finds nothing to do.
    if (Kernova::Platform::HttpCall* call = m_download.takeTransfer()) {
        call->abort();
        // The finished handler may already have scheduled the deletion; Qt accepts a second
        // deleteLater() on the same object.
        call->deleteLater();
    }
    m_download.cancel();
    emit updateDownloadStateChanged();
}

// --- the hand-over ------------------------------------------------------------------

void FontSettingsController::applyUpdateAndRestart()
{
    const QString packagePath = m_download.packagePath();
    // The file is looked for again because it can vanish after the download, for instance when a
    // later attempt removes it and then cannot open its ".part" file.
    if (!m_download.ready() || packagePath.isEmpty() || !QFileInfo::exists(packagePath)) {
        triggerToast(QStringLiteral("Update package file not found. Please re-download."));
        return;
    }
    // Only the updater installed beside the program is ever started.
    const QString programDir =
        m_updateSeams.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_updateSeams.programDir;
    const QString updater = programDir + QStringLiteral("/kernova-updater");
    // Without the helper the downloaded package cannot be applied, so the user is sent to the
    // installer address instead.
    if (!QFileInfo(updater).isExecutable()) {
        logError("FontSettingsController: kernova-updater not found at: " + utf8(updater));
        triggerToast(QStringLiteral("Update helper executable not found. Please run installer manually."));
        openUpdateDownloadUrl();
        return;
    }
    // The updater gets this process's id, the folder it was itself started from as the target, the
    // package path and the name of the program to start again. Passing a list avoids a shell, so
    // spaces in the paths need no quoting.
    const QStringList arguments{QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid()),
                                QStringLiteral("--target-dir"), programDir,
                                QStringLiteral("--package"), packagePath,
                                QStringLiteral("--relaunch"), QStringLiteral("kernova")};
    logInfo("FontSettingsController: Launching kernova-updater: " + utf8(updater));
    // The updater asks for elevation itself (pkexec) when the install
    // folder is not the user's; the program never does.
    if (!m_updateSeams.startDetached(updater, arguments)) {
        logError("FontSettingsController: Failed to launch updater helper.");
        triggerToast(QStringLiteral("Failed to launch updater helper."));
        return;
    }
    logInfo("FontSettingsController: Updater started successfully. Exiting application to apply patch...");
    m_updateSeams.quit();
}

// The fallback when there is no package or no updater helper. The address comes from the update
// service, so it has to pass the same address test as a package before it is handed to the
// desktop.
void FontSettingsController::openUpdateDownloadUrl()
{
    const QString address = m_updateCheck.installerAddress();
    if (address.isEmpty()) {
        // No installer address is built in: only the service names one.
        triggerToast(QStringLiteral("Download URL not available."));
        return;
    }
    const QUrl url(address, QUrl::TolerantMode);
    if (!isAcceptableUpdateAddress(url)) {
        logWarn("FontSettingsController: refused to open an installer address that is not https: " + utf8(address));
        triggerToast(QStringLiteral("Download URL not available."));
        return;
    }
    m_updateSeams.openExternal(url);
}
