#pragma once

// Packs a backup document into the container while it is still being
// written: the text handed in piece by piece is compressed on a thread of its
// own, so that writing the document and compressing it overlap. The bytes are
// those packContainer gives for the whole text (deflate's output does not
// depend on how its input is cut when nothing is flushed).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <zlib.h>

namespace Kernova::Backup {

class ContainerPacker {
public:
    // Level 9, as every backup file is written; a copy kept only on this
    // machine may ask for less.
    explicit ContainerPacker(int level = 9);
    // Stops compressing (a document abandoned half-way) and waits for the thread.
    ~ContainerPacker();
    ContainerPacker(const ContainerPacker&) = delete;
    ContainerPacker& operator=(const ContainerPacker&) = delete;

    // The next piece of the text.
    void add(std::string piece);
    // Ends the text: the container bytes, or false when compressing failed.
    bool finish(std::string& container);

private:
    void compress();
    bool deflateAll(int flush);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_pieces;
    bool m_ended = false;
    bool m_stop = false;
    // Touched by the thread only until it ends.
    z_stream m_stream{};
    bool m_ready = false;
    bool m_failed = false;
    std::string m_compressed;
    std::uint64_t m_textBytes = 0;
    std::thread m_thread;
};

}  // namespace Kernova::Backup
