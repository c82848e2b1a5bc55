#pragma once

#include <QObject>

class QSocketNotifier;

namespace Kernova::Platform {

// Turns SIGTERM, SIGINT and SIGHUP (session end, Ctrl+C, closed terminal)
// into a signal on the GUI thread, so the program shuts down in order instead
// of being cut off. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace Kernova::Platform
