#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QQmlApplicationEngine;
struct StartupContext;

// Development builds, live mode only: F5 in any window of the program throws
// the workspace window away, reloads the main document from disk and shows
// the new window where the old one was.
class LiveReloadFilter : public QObject {
    Q_OBJECT
public:
    LiveReloadFilter(QQmlApplicationEngine* engine, QUrl documentUrl, StartupContext* context, QObject* parent);

    // Shows the reload error dialog; tests replace it.
    std::function<void()> showReloadError;

    // Consumes every F5 press; everything else passes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();

    QQmlApplicationEngine* m_engine;
    QUrl m_url;
    StartupContext* m_context;
};
