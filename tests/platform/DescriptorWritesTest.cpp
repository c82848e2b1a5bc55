#include "platform/DescriptorWrites.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Kernova::Platform;

// A pipe takes 64 KiB at a time, so 4 MiB arrive over many partial writes
// while a reader drains the other end; the reader sees every byte in order.
TEST(DescriptorWrites, WritesEveryByteThroughAPipe)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(4u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 % 251);
    std::string received;
    std::thread reader([&] {
        char buffer[8192];
        ssize_t n;
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, std::size_t(n));
    });
    const bool written = writeAll(ends[1], bytes.data(), bytes.size());
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

TEST(DescriptorWrites, AFailedWriteOrSyncIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();
    const fs::path file = folder / "file";
    const int readOnly = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(readOnly, 0);
    const int writable = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writable, 0);

    struct WriteCase {
        const char* name;
        int fd;
        std::size_t size;
        bool written;
    };
    for (const WriteCase& c : {WriteCase{"a writable file", writable, 5, true},
                               WriteCase{"nothing to write", writable, 0, true},
                               WriteCase{"a descriptor opened for reading", readOnly, 5, false},
                               WriteCase{"no descriptor", -1, 5, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeAll(c.fd, "bytes", c.size), c.written);
    }
    ::close(readOnly);
    ::close(writable);

    struct SyncCase {
        const char* name;
        fs::path folder;
        bool synced;
    };
    for (const SyncCase& c : {SyncCase{"a folder", folder, true}, SyncCase{"a missing folder", folder / "gone", false},
                              SyncCase{"a file", file, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(syncFolder(c.folder), c.synced);
    }
}
