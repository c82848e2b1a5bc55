/*
 * Tracks one package download: start() takes over the open part file and resets the state, write()
 * appends chunks, and keep(), discard() or cancel() ends the file's life. The HTTP call is only
 * watched, never deleted here.
 */
#include "settings/UpdateDownload.h"

#include "platform/HttpCall.h"

namespace Kernova::Settings {

void UpdateDownload::start(std::unique_ptr<QFile> part, const QString& packagePath)
{
    m_part = std::move(part);
    m_running = true;
    m_progress = 0;
    m_ready = false;
    m_failure.clear();
    m_packagePath = packagePath;
}

void UpdateDownload::setTransfer(Kernova::Platform::HttpCall* call)
{
    m_transfer = call;
}

bool UpdateDownload::isTransfer(const Kernova::Platform::HttpCall* call) const
{
    // The null test matters: without it a null `call` would match an empty m_transfer, which
    // QPointer also clears when the call is destroyed.
    return call && m_transfer == call;
}

Kernova::Platform::HttpCall* UpdateDownload::takeTransfer()
{
    Kernova::Platform::HttpCall* call = m_transfer;
    m_transfer = nullptr;
    return call;
}

void UpdateDownload::setProgress(qint64 received, qint64 total)
{
    // 50 of 200 bytes gives 25; an unknown total (0 or negative) gives 0.
    m_progress = total > 0 ? double(received) * 100.0 / double(total) : 0.0;
}

bool UpdateDownload::write(const QByteArray& chunk)
{
    if (!m_part)
        return false;
    if (m_part->write(chunk) == chunk.size())
        return true;
    m_failure = QStringLiteral("could not write the package: ") + m_part->errorString();
    return false;
}

void UpdateDownload::discard()
{
    if (m_part) {
        m_part->close();
        m_part->remove();
        m_part.reset();
    }
    m_ready = false;
}

void UpdateDownload::keep()
{
    // Destroying the QFile closes it but leaves the file on disk.
    m_part.reset();
    m_progress = 100;
    m_ready = true;
}

void UpdateDownload::cancel()
{
    if (m_part) {
        m_part->close();
        m_part->remove();
        m_part.reset();
    }
    m_running = false;
    m_progress = 0;
}

}  // namespace Kernova::Settings
