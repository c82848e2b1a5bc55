// What the controller does with each message of a connector plug-in and with
// each connection that ends.
#include "connectors/HostConnectorController.h"

#include "activation/FontActivator.h"
#include "connectors/ConnectorMessages.h"
#include "connectors/PeerText.h"
#include "platform/Logger.h"

#include <QDateTime>

using Kernova::Connectors::ConnectorMessage;
using Kernova::Connectors::escapePeerText;

namespace {

// Ties the words that identify a host to the members that hold its state. The member pointers let
// one loop in handleRegistration serve every row; an unused second word is null and is skipped.
struct HostRow {
    const char* words[2];
    bool HostConnectorController::*flag;
    QString HostConnectorController::*name;
    const char* defaultName;
};

}  // namespace

// Parses one plug-in message, logs it and passes it to the handler of its kind. Kinds without a
// case are logged and otherwise ignored.
void HostConnectorController::onIncomingIPCMessage(const QString& sender, const QString& messageJson)
{
    // Kept in a named variable because the view handed to the parser points into these bytes.
    const QByteArray bytes = messageJson.toUtf8();
    const ConnectorMessage message =
        Kernova::Connectors::parseConnectorMessage(std::string_view(bytes.constData(), bytes.size()));
    // Text that is not JSON at all is dropped without a log line, whereas malformed JSON is logged
    // as an error with its sender.
    if (message.kind == ConnectorMessage::Kind::NotJson)
        return;
    if (message.kind == ConnectorMessage::Kind::Malformed) {
        logError("HostConnectorController: JSON parse exception: " + message.problem + " (from sender='"
                 + escapePeerText(sender.toStdString()) + "')");
        return;
    }
    const std::string line = "HostConnectorController: Received IPC action='" + escapePeerText(message.action)
                             + "' type='" + escapePeerText(message.type) + "' from sender='"
                             + escapePeerText(sender.toStdString()) + "'";
    // Actions classed as quiet go to the debug log, which keeps them out of the normal one.
    if (Kernova::Connectors::isQuietAction(message.action))
        logDebug(line);
    else
        logInfo(line);

    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    switch (message.kind) {
    case ConnectorMessage::Kind::Registration:
        handleRegistration(q(message.host), q(message.client), q(message.version));
        break;
    case ConnectorMessage::Kind::ApplyResult:
        // The count comes from the peer as a long long, while the handler takes an int. Clamping
        // turns 3000000000 into 2147483647, where a plain cast would give an unrelated number.
        handleApplyResult(message.success, static_cast<int>(std::clamp<long long>(message.count, INT_MIN, INT_MAX)),
                          q(message.error), q(message.host));
        break;
    case ConnectorMessage::Kind::MissingFonts:
        // This handler gets the original JSON text, not the parsed fields.
        handleMissingFontsResult(messageJson, sender);
        break;
    case ConnectorMessage::Kind::RebindResult:
        handleRebindResult(message.count, q(message.host));
        break;
    default:
        break;
    }
}

// Marks the host as connected and makes its name known. The match looks for a known word in host
// and client name together, so a plug-in is recognised even when only one of them names the
// application.
void HostConnectorController::handleRegistration(const QString& hostIn, const QString& client, const QString& version)
{
    static const HostRow rows[] = {
        {{"illustrator", nullptr}, &HostConnectorController::illustratorConnected,
         &HostConnectorController::illustratorName, "Adobe Illustrator"},
        {{"photoshop", nullptr}, &HostConnectorController::photoshopConnected, &HostConnectorController::photoshopName,
         "Adobe Photoshop"},
        {{"indesign", nullptr}, &HostConnectorController::inDesignConnected, &HostConnectorController::inDesignName,
         "Adobe InDesign"},
        {{"aftereffects", "after effects"}, &HostConnectorController::afterEffectsConnected,
         &HostConnectorController::afterEffectsName, "Adobe After Effects"},
        {{"affinity", nullptr}, &HostConnectorController::affinityConnected, &HostConnectorController::affinityName,
         "Serif Affinity"},
        {{"corel", nullptr}, &HostConnectorController::corelConnected, &HostConnectorController::corelName,
         "CorelDRAW"},
    };
    // Names from a peer are shown and logged: no control characters.
    const QString host = escapePeerText(hostIn);
    const QString key = (host + QLatin1Char(' ') + escapePeerText(client)).toLower();
    QString displayName;
    const HostRow* matched = nullptr;
    for (const HostRow& row : rows) {
        for (const char* word : row.words)
            if (word && key.contains(QLatin1String(word)))
                matched = &row;
        // The first matching row wins, so table order decides when the text names two
        // applications: a key with both "illustrator" and "corel" registers Illustrator.
        if (matched)
            break;
    }
    if (matched) {
        this->*(matched->flag) = true;
        this->*(matched->name) = host.isEmpty() ? QString::fromUtf8(matched->defaultName) : host;
        displayName = this->*(matched->name);
        // Illustrator alone keeps a set of versions. "Adobe Illustrator 2024" with version "28.1"
        // adds both "28.1" and "2024". The set is emptied when its last connection closes.
        if (matched->flag == &HostConnectorController::illustratorConnected) {
            if (!version.isEmpty())
                connectedIllustratorVersions.insert(escapePeerText(version));
            for (const char* year : {"2023", "2024", "2025", "2026"})
                if (host.contains(QLatin1String(year)))
                    connectedIllustratorVersions.insert(QLatin1String(year));
        }
    } else {
        // An unknown host sets no connection flag, but it is still named in the toast and in
        // connectedHostName.
        displayName = host.isEmpty() ? QStringLiteral("Host Application") : host;
    }
    if (!version.isEmpty())
        displayName += QStringLiteral(" (v") + escapePeerText(version) + QLatin1Char(')');
    connectedHostName = displayName;
    emit connectionStatusChanged();
    showNotificationToast(QStringLiteral("Connected to ") + displayName);
}

// Reports how many items a plug-in has rebound. The host name comes from the message, else from
// missingHostName, else it is a neutral text.
void HostConnectorController::handleRebindResult(long long updated, const QString& hostIn)
{
    QString host = escapePeerText(hostIn);
    if (host.isEmpty())
        host = missingHostName;
    if (host.isEmpty())
        host = QStringLiteral("Host Application");
    // Reduced to a short name, so "Adobe Illustrator 2024" becomes "Illustrator"; the exact text
    // "CorelDRAW" then selects the toast below. Other names stay as they came.
    const QString lower = host.toLower();
    if (lower.contains(QLatin1String("corel")))
        host = QStringLiteral("CorelDRAW");
    else if (lower.contains(QLatin1String("illustrator")))
        host = QStringLiteral("Illustrator");
    else if (lower.contains(QLatin1String("indesign")))
        host = QStringLiteral("InDesign");
    else if (lower.contains(QLatin1String("photoshop")))
        host = QStringLiteral("Photoshop");
    logInfo("HostConnectorController: " + host.toStdString() + " rebound/auto-resolved " + std::to_string(updated)
            + " item(s)");
    if (host == QLatin1String("CorelDRAW"))
        showNotificationToast(QStringLiteral("CorelDRAW successfully auto-resolved %1 missing font(s)").arg(updated));
    else
        showNotificationToast(QStringLiteral("%1 successfully rebound %2 text run(s)").arg(host).arg(updated));
    appendMissingFontsReportLog(QStringLiteral("[%1] %2 Auto-Resolve/Rebind Result: %3 updated successfully.\n\n")
                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                         host)
                                    .arg(updated));
}

// Undoes what handleRegistration set for the host whose connection ended. Listeners are told and
// the hosts rescanned only when some state really changed.
void HostConnectorController::onClientDisconnected(const QString& hostApp, int remainingClients, int remainingWithKey)
{
    logInfo("HostConnectorController: Client disconnected: '" + escapePeerText(hostApp.toStdString())
            + "', remaining=" + std::to_string(remainingClients));
    const QString key = hostApp.toLower();
    bool changed = false;
    // Does nothing for a host already marked as disconnected, so a second closing connection shows
    // no second toast.
    auto unmark = [&](bool& flag, QString& name, const char* toast) {
        if (!flag)
            return;
        flag = false;
        name.clear();
        showNotificationToast(QString::fromUtf8(toast));
        changed = true;
    };
    if (key.contains(QLatin1String("illustrator"))) {
        // Illustrator stays connected while another of its own connections
        // is open, whatever other plug-ins remain.
        if (remainingWithKey == 0) {
            illustratorConnected = false;
            illustratorName.clear();
            connectedIllustratorVersions.clear();
            int removed = 0;
            if (!m_services.activator().cleanupTemporarySessionFonts(removed))
                logWarn("HostConnectorController: temporary Illustrator fonts could not all be removed");
            showNotificationToast(QStringLiteral("Adobe Illustrator disconnected"));
            changed = true;
        }
    } else if (key.contains(QLatin1String("photoshop"))) {
        unmark(photoshopConnected, photoshopName, "Adobe Photoshop disconnected");
    } else if (key.contains(QLatin1String("indesign"))) {
        unmark(inDesignConnected, inDesignName, "Adobe InDesign disconnected");
    } else if (key.contains(QLatin1String("aftereffects")) || key.contains(QLatin1String("after effects"))) {
        unmark(afterEffectsConnected, afterEffectsName, "Adobe After Effects disconnected");
    } else if (key.contains(QLatin1String("affinity"))) {
        unmark(affinityConnected, affinityName, "Serif Affinity disconnected");
    } else if (key.contains(QLatin1String("corel"))) {
        unmark(corelConnected, corelName, "CorelDRAW disconnected");
    }
    // With no client left, no plug-in can be connected. This clears flags the name match above did
    // not reach, for instance when the closing connection gave a name that fits no branch.
    if (remainingClients == 0
        && (illustratorConnected || photoshopConnected || inDesignConnected || afterEffectsConnected
            || affinityConnected || corelConnected)) {
        illustratorConnected = photoshopConnected = inDesignConnected = afterEffectsConnected = false;
        affinityConnected = corelConnected = false;
        connectedHostName.clear();
        changed = true;
    }
    if (changed) {
        emit connectionStatusChanged();
        scanInstalledHosts();
    }
}
