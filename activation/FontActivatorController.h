#pragma once

#include <QObject>
#include <QString>

#include <functional>

class FontActivator;

// The activation engine for QML ("activatorCtrl") and the staged start-up.
// Holds no state of its own; results come back as signals on the GUI thread.
class FontActivatorController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
public:
    explicit FontActivatorController(QObject* parent = nullptr);
    // On another engine than the program's (tests).
    FontActivatorController(FontActivator& engine, QObject* parent);

    int activeCount() const;

    Q_INVOKABLE bool activateFont(const QString& filePath);
    Q_INVOKABLE bool deactivateFont(const QString& filePath);
    Q_INVOKABLE bool isFontActive(const QString& filePath) const;
    Q_INVOKABLE void deactivateAll();
    Q_INVOKABLE void restoreStartupFonts(bool force = false);
    Q_INVOKABLE void restoreStartupFontsAsync(bool force = false);

    // Runs the restore of the last session's fonts on the thread pool and
    // returns at once; progress (current, total) and done arrive, in order,
    // on this object's thread through queued calls.
    void restoreStartupFontsProgressive(std::function<void(int, int)> progress, std::function<void()> done,
                                        bool force, bool broadcast);

signals:
    void activeCountChanged();
    void activationStateChanged(const QString& filePath, bool isActive);

private:
    FontActivator& engine;
};
