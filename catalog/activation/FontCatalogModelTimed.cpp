// Timed activations of catalogue rows: activate a family for a while, extend
// or drop the limit, and the one-second tick that clears the rows whose time
// ran out. The engine keeps the timed entries and ends them; the rows follow.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationSupport.h"
#include "platform/Logger.h"

#include <QReadLocker>

#include <limits>

using namespace Kernova::CatalogActivation;
using namespace ActivationDecisions;

void FontCatalogModel::connectActivationTimers()
{
    connect(&activation.expiryTimer(), &QTimer::timeout, this, &FontCatalogModel::checkTimedActivationExpiry);
    connect(&activation.batchTimer(), &QTimer::timeout, this, &FontCatalogModel::runBatchStep);
}

namespace {

// The row's files after filling in a stub; empty for a row out of range.
struct RowFiles {
    bool valid = false;
    QString family;
    QStringList files;  // local files, distinct, in style order
};

}  // namespace

static RowFiles rowFilesFor(FontCatalogModel& model, int row, const std::function<bool(int, FontItem&)>& copyRow)
{
    RowFiles out;
    FontItem item;
    if (!copyRow(row, item))
        return out;
    if (!item.hydrated) {
        model.ensureRangeHydrated(row, row);
        if (!copyRow(row, item))
            return out;
    }
    out.valid = true;
    out.family = item.family;
    for (const EngineFile& file : engineFilesOf(item))
        out.files << file.local;
    return out;
}

void FontCatalogModel::activateTimed(int row, const QString& mode, int customSeconds)
{
    auto copyRow = [this](int r, FontItem& item) {
        auto lists = rowStore.read();
        if (r < 0 || r >= lists->rows.size())
            return false;
        item = lists->rows.at(r);
        return true;
    };
    const RowFiles target = rowFilesFor(*this, row, copyRow);
    if (!target.valid)
        return;
    if (target.files.isEmpty()) {
        const ActivationToast toast = noLocalFileToast(target.family);
        emit folderSyncToast(toast.text, toast.icon, toast.kind);
        return;
    }
    const uint32_t seconds = secondsForTimedMode(mode, customSeconds);
    FontActivator* eng = &engine();
    runActivationTask([eng, target, mode, seconds]() -> std::function<void(FontCatalogModel&)> {
        QHash<QString, bool> states;
        QStringList errors;
        for (const QString& f : target.files) {
            std::string error;
            if (eng->activateFontTimed(utf8(f), utf8(target.family), utf8(mode), seconds, error))
                states.insert(activationKey(f), true);
            else
                errors << QString::fromStdString(error);
        }
        int64_t expiry = 0;
        TimedActivation entry;
        for (const QString& f : target.files) {
            if (eng->getTimedActivation(utf8(f), entry) && entry.expiresAt != 0) {
                expiry = entry.expiresAt;
                break;
            }
        }
        if (expiry == 0 && eng->getTimedActivationByFamily(utf8(target.family), entry))
            expiry = entry.expiresAt;
        if (expiry == 0 && seconds != 0 && mode != QLatin1String("session"))
            expiry = nowSeconds() + seconds;
        return [states, errors, expiry, family = target.family](FontCatalogModel& model) {
            model.publishRowChanges(model.applyFileStates(states, &expiry),
                                    {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
            emit model.activeCountChanged();
            if (!states.isEmpty())
                emit model.folderSyncToast(QStringLiteral("Activated font with timer: ") + family,
                                           QStringLiteral("timer"), ToastKind::success);
            if (!errors.isEmpty())
                emit model.folderSyncToast(errors.join(QLatin1Char(' ')), QStringLiteral("warning"),
                                           ToastKind::failure);
        };
    });
}

void FontCatalogModel::activateTimedUntil(int row, qulonglong targetEpochSeconds)
{
    if (row < 0 || row >= rowCount())
        return;
    const int64_t now = nowSeconds();
    if (static_cast<qulonglong>(now) >= targetEpochSeconds)
        return;
    const qulonglong ahead = targetEpochSeconds - static_cast<qulonglong>(now);
    activateTimed(row, QStringLiteral("custom"),
                  static_cast<int>(std::min<qulonglong>(ahead, std::numeric_limits<int>::max())));
}

void FontCatalogModel::extendTimed(int row, int addSeconds)
{
    if (addSeconds <= 0)
        return;
    auto copyRow = [this](int r, FontItem& item) {
        auto lists = rowStore.read();
        if (r < 0 || r >= lists->rows.size())
            return false;
        item = lists->rows.at(r);
        return true;
    };
    const RowFiles target = rowFilesFor(*this, row, copyRow);
    if (!target.valid || target.files.isEmpty())
        return;
    FontActivator* eng = &engine();
    runActivationTask([eng, target, addSeconds]() -> std::function<void(FontCatalogModel&)> {
        for (const QString& f : target.files)
            eng->extendTimedActivation(utf8(f), static_cast<uint32_t>(addSeconds));
        TimedActivation entry;
        if (!eng->getTimedActivation(utf8(target.files.first()), entry))
            return {};
        QHash<QString, bool> states;
        for (const QString& f : target.files)
            states.insert(activationKey(f), eng->isFontActive(utf8(f)));
        const int64_t expiry = entry.expiresAt;
        return [states, expiry, addSeconds, family = target.family](FontCatalogModel& model) {
            model.publishRowChanges(model.applyFileStates(states, &expiry), {TimedExpiresAtRole, IsTimedRole});
            emit model.folderSyncToast(
                QStringLiteral("Extended timer by %1m for %2").arg(addSeconds / 60).arg(family),
                QStringLiteral("timer"), ToastKind::success);
        };
    });
}

void FontCatalogModel::makeTimedPermanent(int row)
{
    auto copyRow = [this](int r, FontItem& item) {
        auto lists = rowStore.read();
        if (r < 0 || r >= lists->rows.size())
            return false;
        item = lists->rows.at(r);
        return true;
    };
    const RowFiles target = rowFilesFor(*this, row, copyRow);
    if (!target.valid || target.files.isEmpty())
        return;
    FontActivator* eng = &engine();
    runActivationTask([eng, target]() -> std::function<void(FontCatalogModel&)> {
        QHash<QString, bool> states;
        for (const QString& f : target.files) {
            eng->makeTimedActivationPermanent(utf8(f));
            states.insert(activationKey(f), eng->isFontActive(utf8(f)));
        }
        return [states, family = target.family](FontCatalogModel& model) {
            const int64_t none = 0;
            model.publishRowChanges(model.applyFileStates(states, &none), {TimedExpiresAtRole, IsTimedRole});
            emit model.folderSyncToast(QStringLiteral("Font activation is now permanent: ") + family,
                                       QStringLiteral("check"), ToastKind::success);
        };
    });
}

qulonglong FontCatalogModel::getTimedExpiresAt(int row) const
{
    auto lists = rowStore.read();
    if (row < 0 || row >= lists->rows.size())
        return 0;
    return static_cast<qulonglong>(std::max<int64_t>(lists->rows.at(row).timedExpiresAt, 0));
}

// One timer tick of the timed activations (the timer calls it each second).
void FontCatalogModel::checkTimedActivationExpiry()
{
    std::vector<std::string> expired;
    engine().checkExpiredTimedActivations(expired);
    if (expired.empty())
        return;
    QHash<QString, bool> states;
    for (const std::string& p : expired)
        states.insert(activationKey(QString::fromStdString(p)), false);
    const int64_t none = 0;
    publishRowChanges(applyFileStates(states, &none), {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
    emit activeCountChanged();
    emit folderSyncToast(QStringLiteral("Timed font activation expired and was deactivated."),
                         QStringLiteral("timer"), ToastKind::failure);
}
