/*
 * Wraps JSON text in a compressed container, undoes the wrapping with a bound on the output, and
 * reads backup files under a size cap. The reader hands over raw bytes, and the unpacker tells
 * container from plain text by the five leading bytes alone, not by the file name. The name
 * matters only when choosing the form of an export.
 */
#include "backup/BackupContainer.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"

#include <QByteArray>

#include <zlib.h>

namespace Kernova::Backup {

namespace {

// There is no terminating zero, so the length 5 must be passed wherever this becomes a string.
constexpr char kMagic[5] = {'K', 'N', 'B', 'K', 0x01};

bool hasContainerHeader(std::string_view bytes)
{
    return bytes.size() >= 5 && bytes.substr(0, 5) == std::string_view(kMagic, 5);
}

}  // namespace

std::string packContainer(std::string_view json, int level)
{
    // qCompress puts the uncompressed length in front of its stream as four big-endian bytes,
    // which become bytes 5 to 8 of the container.
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(json.data()),
                                        static_cast<qsizetype>(json.size()), level);
    std::string out(kMagic, 5);
    out.append(packed.constData(), static_cast<std::size_t>(packed.size()));
    return out;
}

ContainerStatus unpackBackupBytes(std::string_view bytes, std::string& json, std::string* detail)
{
    json.clear();
    // Each refusal goes through here, so `json` is empty whenever Corrupted is returned.
    auto fail = [&](const char* why) {
        if (detail)
            *detail = why;
        json.clear();
        return ContainerStatus::Corrupted;
    };
    if (!hasContainerHeader(bytes)) {
        json.assign(bytes);
        return ContainerStatus::Plain;
    }
    if (bytes.size() < 9)
        return fail("the container ends inside its header");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Read as unsigned, since a byte of 0x80 or more could otherwise be negative and spoil the
    // sum. Bytes 00 00 01 00 give 256.
    const std::uint32_t declared = (std::uint32_t(p[5]) << 24) | (std::uint32_t(p[6]) << 16) |
                                   (std::uint32_t(p[7]) << 8) | std::uint32_t(p[8]);
    if (declared == 0)
        return fail("the container declares an empty document");
    if (declared > kMaxBackupJsonBytes)
        return fail("the container declares a document larger than 64 MiB");

    // Deflate cannot shrink data by more than 1032:1, so a length the stream
    // could never reach is refused before any room is made for it.
    const std::uint64_t streamBytes = bytes.size() - 9;
    // A stream of 100 bytes may declare at most 103264. The product is computed in 64 bits, so it
    // cannot wrap.
    if (declared > streamBytes * 1032u + 64u)
        return fail("the container declares more than its stream can hold");
    std::string out;
    out.resize(declared);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return fail("the decompressor could not start");
    std::string_view stream = bytes.substr(9);
    zs.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(stream.data()));
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = declared;
    int rc = inflate(&zs, Z_FINISH);
    // The output can fill up before inflate has read the stream's end and checksum, and then it
    // does not yet report Z_STREAM_END.
    if ((rc == Z_BUF_ERROR || rc == Z_OK) && zs.avail_out == 0) {
        // The output is full: one more byte of room tells a stream that ends
        // exactly here from one that holds more than it declared.
        unsigned char extra = 0;
        zs.next_out = &extra;
        zs.avail_out = 1;
        rc = inflate(&zs, Z_FINISH);
        // The spare byte was used, so the stream has more data than declared.
        if (zs.avail_out == 0) {
            inflateEnd(&zs);
            return fail("the stream holds more than the declared length");
        }
    }
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return fail("the compressed stream is damaged or truncated");
    // A valid stream may end early; without this test the text would keep a tail of zero bytes
    // from the resize.
    if (produced != declared)
        return fail("the inflated size differs from the declared length");
    json = std::move(out);
    return ContainerStatus::Unpacked;
}

bool exportWantsContainer(std::string_view path)
{
    // A name shorter than ".json" cannot end in it.
    if (path.size() < 5)
        return true;
    return !Text::endsWithIgnoringAsciiCase(path, ".json");
}

BackupFileStatus readBackupFile(const std::filesystem::path& path, std::string& bytes, bool followLinks)
{
    bytes.clear();
    Platform::FileContent content = Platform::readRegularFile(path, kMaxBackupFileBytes, followLinks);
    switch (content.status) {
    case Platform::ReadStatus::Ok:
        bytes = std::move(content.bytes);
        return BackupFileStatus::Ok;
    case Platform::ReadStatus::Missing:
        return BackupFileStatus::Missing;
    case Platform::ReadStatus::NotRegular:
        return BackupFileStatus::NotRegular;
    case Platform::ReadStatus::TooLarge:
        return BackupFileStatus::TooLarge;
    // Leaves the switch for the return below, with `bytes` still empty.
    case Platform::ReadStatus::Failed:
        break;
    }
    return BackupFileStatus::Unreadable;
}

}  // namespace Kernova::Backup
