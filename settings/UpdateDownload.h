#pragma once

#include <QByteArray>
#include <QFile>
#include <QPointer>
#include <QString>
#include <memory>

namespace Kernova::Platform {
class HttpCall;
}

namespace Kernova::Settings {

// One update package transfer into its ".part" file, and the verified package
// once it is kept.
class UpdateDownload {
public:
    bool running() const { return m_running; }
    // Percent of the announced size.
    double progress() const { return m_progress; }
    bool ready() const { return m_ready; }
    // Why the transfer was aborted by us (too large, stalled, not
    // writable); empty when it was not.
    QString failure() const { return m_failure; }
    void setFailure(const QString& failure) { m_failure = failure; }
    // Where the verified package is kept.
    QString packagePath() const { return m_packagePath; }

    // A new transfer into `part`, open for writing, for the package at `packagePath`.
    void start(std::unique_ptr<QFile> part, const QString& packagePath);
    // The call carrying the transfer; not owned.
    void setTransfer(Kernova::Platform::HttpCall* call);
    // Forgets the call and gives it back.
    Kernova::Platform::HttpCall* takeTransfer();
    bool isTransfer(const Kernova::Platform::HttpCall* call) const;

    void setProgress(qint64 received, qint64 total);
    // The part file, while a transfer writes it; null otherwise.
    QFile* part() const { return m_part.get(); }
    // Appends a chunk to the part file; false, with the failure set, when it
    // could not be written whole.
    bool write(const QByteArray& chunk);
    // The transfer ended (well or not).
    void stop() { m_running = false; }
    // Closes and removes the part file; not ready.
    void discard();
    // The part file became the package.
    void keep();
    // Stopped by the user: the part file goes and the progress is reset.
    void cancel();

private:
    bool m_running = false;
    double m_progress = 0.0;
    bool m_ready = false;
    QPointer<Kernova::Platform::HttpCall> m_transfer;
    std::unique_ptr<QFile> m_part;
    QString m_failure;
    QString m_packagePath;
};

}  // namespace Kernova::Settings
