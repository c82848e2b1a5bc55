#pragma once

#include <QString>
#include <QVariantMap>

namespace Kernova::Settings {

// The library restores: whether one runs (one at a time), the backup offered
// to the user (the service's or a local archive) and whether the reminder of
// fonts awaiting their files was dismissed for this run.
class RestoreState {
public:
    bool running() const { return m_running; }
    void setRunning(bool running) { m_running = running; }

    // The offered backup's description; empty when none is offered.
    QVariantMap offer() const { return m_offer; }
    void setOffer(const QVariantMap& offer) { m_offer = offer; }
    void setOfferValue(const QString& key, const QVariant& value) { m_offer.insert(key, value); }
    void clearOffer() { m_offer.clear(); }
    QVariant offerValue(const QString& key) const { return m_offer.value(key); }
    // Whether the offer is the service's (else a local archive).
    bool offerIsRemote() const { return m_offer.value(QStringLiteral("isRemoteCloud")).toBool(); }

    bool relinkReminderDismissed() const { return m_relinkReminderDismissed; }
    // Whether it changed.
    bool setRelinkReminderDismissed(bool dismissed)
    {
        if (dismissed == m_relinkReminderDismissed)
            return false;
        m_relinkReminderDismissed = dismissed;
        return true;
    }

private:
    bool m_running = false;
    QVariantMap m_offer;
    bool m_relinkReminderDismissed = false;
};

}  // namespace Kernova::Settings
