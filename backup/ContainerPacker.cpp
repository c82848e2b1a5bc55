/*
 * Compresses text on a worker thread while the caller is still producing it. add() queues pieces
 * under the mutex, compress() takes them in order and deflates them into one growing buffer, and
 * finish() marks the end, joins the worker and puts the header before the result. The mutex guards
 * the queue and the two flags; the stream and its output belong to the worker until the join. Call
 * finish() once, after the last add().
 */
#include "backup/ContainerPacker.h"

#include "backup/BackupContainer.h"

namespace Kernova::Backup {

namespace {

constexpr std::size_t kOutputStep = 256 * 1024;

}  // namespace

ContainerPacker::ContainerPacker(int level)
{
    // The same stream qCompress makes at that level: zlib header, default
    // window and memory sizes.
    m_ready = deflateInit(&m_stream, level) == Z_OK;
    // Started last, once the stream it uses is set up.
    m_thread = std::thread([this] { compress(); });
}

ContainerPacker::~ContainerPacker()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
    }
    m_wake.notify_one();
    // After finish() the thread is already joined. deflateEnd must wait for the join, since the
    // worker uses the stream.
    if (m_thread.joinable())
        m_thread.join();
    if (m_ready)
        deflateEnd(&m_stream);
}

void ContainerPacker::add(std::string piece)
{
    if (piece.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pieces.push_back(std::move(piece));
    }
    m_wake.notify_one();
}

bool ContainerPacker::deflateAll(int flush)
{
    for (;;) {
        // The buffer grows only when its space is used up, and next_out is set anew because resize
        // may move the bytes.
        if (m_stream.avail_out == 0) {
            const std::size_t used = m_compressed.size();
            m_compressed.resize(used + kOutputStep);
            m_stream.next_out = reinterpret_cast<Bytef*>(m_compressed.data() + used);
            m_stream.avail_out = static_cast<uInt>(kOutputStep);
        }
        const int rc = deflate(&m_stream, flush);
        if (rc == Z_STREAM_ERROR || (flush == Z_FINISH && rc == Z_BUF_ERROR && m_stream.avail_out != 0))
            return false;
        // Without a flush, a piece is done when its input is used and output space remains; a full
        // buffer may mean that deflate holds more. At the end only Z_STREAM_END counts.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (m_stream.avail_in == 0 && m_stream.avail_out != 0))
            return true;
    }
}

void ContainerPacker::compress()
{
    m_failed = !m_ready;
    for (;;) {
        std::string piece;
        bool ended = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_ended || !m_pieces.empty(); });
            if (m_stop)
                return;
            // The end counts only once the queue is empty, so pieces added before finish() are
            // still compressed. The piece is moved out here and deflated outside the lock, so
            // add() does not wait for deflate.
            if (!m_pieces.empty()) {
                piece = std::move(m_pieces.front());
                m_pieces.pop_front();
            } else {
                ended = true;
            }
        }
        if (m_failed)
            continue;  // keeps taking pieces until the end is known
        if (ended) {
            m_stream.next_in = nullptr;
            m_stream.avail_in = 0;
            m_failed = !deflateAll(Z_FINISH);
            // Cuts the unused tail: with one step of 262144 bytes and 262000 left over, 144
            // remain.
            m_compressed.resize(m_compressed.size() - m_stream.avail_out);
            return;
        }
        m_textBytes += piece.size();
        m_stream.next_in = reinterpret_cast<Bytef*>(piece.data());
        m_stream.avail_in = static_cast<uInt>(piece.size());
        m_failed = !deflateAll(Z_NO_FLUSH);
    }
}

bool ContainerPacker::finish(std::string& container)
{
    container.clear();
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // The join makes the worker's fields readable without the lock. The header has four bytes for
    // the text length, so a longer text is refused and `container` stays empty.
    if (m_failed || m_textBytes > UINT32_MAX)
        return false;
    const auto n = static_cast<std::uint32_t>(m_textBytes);
    container.reserve(9 + m_compressed.size());
    container.append("KNBK\x01", 5);
    // Highest byte first: a length of 1000 is written as 00 00 03 E8.
    for (int shift = 24; shift >= 0; shift -= 8)
        container.push_back(static_cast<char>((n >> shift) & 0xFF));
    container += m_compressed;
    return true;
}

}  // namespace Kernova::Backup
