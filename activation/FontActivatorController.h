#pragma once

#include <QObject>
#include <functional>

// The activation controller, exposed to QML as "activatorCtrl".
//
// Stand-in until font activation lands: it activates nothing, and the
// start-up restore reports that no fonts were restored.
class FontActivatorController : public QObject {
    Q_OBJECT
public:
    explicit FontActivatorController(QObject* parent = nullptr);

    // Runs the restore of the last session's active fonts on the thread pool
    // and returns at once; progress (current, total) and done arrive on the
    // GUI thread through queued calls.
    void restoreStartupFontsProgressive(std::function<void(int, int)> progress, std::function<void()> done,
                                        bool force, bool broadcast);

signals:
    void activeCountChanged();
    void activationStateChanged(const QString& filePath, bool activated);
};
