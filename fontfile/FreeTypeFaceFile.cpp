/*
 * Hands FreeType a font through a stream whose memory or descriptor this code controls. The first
 * four bytes and the size decide the route: web fonts are unwrapped into memory, small files are
 * read whole, and large ones keep their descriptor open for reads on demand. Each route sets a
 * close callback that matches what the stream owns, and all end in openOverStream, after which the
 * stream is FreeType's to close.
 */
#include "fontfile/FreeTypeFaceFile.h"

#include "fontfile/RegularFile.h"
#include "fontfile/WebFontDecoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Kernova {

namespace {

unsigned long readStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    const int fd = int(stream->descriptor.value);
    if (count == 0)  // a seek: succeeds (0) when the offset lies inside the file
        return offset <= stream->size ? 0 : 1;
    unsigned long done = 0;
    // pread may deliver less than asked: of 100 bytes, 60 may come first, and the next call asks
    // for 40 at offset + 60. End of file or an error leaves done short, which FreeType takes as a
    // failed read.
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (unsigned long)n;
    }
    return done;
}

void closeStream(FT_Stream stream)
{
    ::close(int(stream->descriptor.value));
    delete stream;  // FreeType does not free a stream it was given
}

void closeMemoryStream(FT_Stream stream)
{
    delete[] stream->base;
    delete stream;
}

// From FT_Open_Face on the stream belongs to FreeType, so callers must not free it when null comes
// back.
FT_Face openOverStream(FT_Library library, FT_Stream stream, long faceIndex)
{
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face face = nullptr;
    // On failure FreeType closes the stream itself (our close callback runs).
    if (FT_Open_Face(library, &args, FT_Long(faceIndex), &face) != 0)
        return nullptr;
    return face;
}

FT_Face openOverMemory(FT_Library library, const uint8_t* bytes, std::size_t size, long faceIndex)
{
    if (size == 0)
        return nullptr;
    // FreeType reads from this buffer as long as the face lives, while the caller's bytes go away
    // on return, hence the copy.
    auto* copy = new unsigned char[size];
    std::memcpy(copy, bytes, size);
    auto* stream = new FT_StreamRec{};
    stream->size = (unsigned long)size;
    stream->base = copy;
    stream->close = closeMemoryStream;
    return openOverStream(library, stream, faceIndex);
}

}  // namespace

FT_Face openFreeTypeFace(FT_Library library, const std::string& path, long faceIndex, uint64_t wholeReadLimit)
{
    if (!library || path.empty())
        return nullptr;
    uint64_t size = 0;
    const int fd = openRegularFile(path, &size);
    if (fd < 0)
        return nullptr;
    if (size < 4) {
        ::close(fd);
        return nullptr;
    }
    unsigned char signature[4] = {};
    if (!readFileRange(fd, signature, 0, 4)) {
        ::close(fd);
        return nullptr;
    }
    // A web font is unwrapped here: FreeType would unwrap it into a stream of
    // its own, which it leaks when the face was opened over a caller's stream.
    if (webFontFormatOf(std::span<const uint8_t>(signature, 4)) != WebFontFormat::None) {
        std::vector<uint8_t> file;
        // The size is tested before the buffer grows, so an oversized file allocates nothing.
        bool complete = size <= kMaxUnwrappedFontBytes;
        if (complete) {
            file.resize(std::size_t(size));
            complete = readFileRange(fd, file.data(), 0, size);
        }
        ::close(fd);
        if (!complete)
            return nullptr;
        const UnwrappedWebFont sfnt = unwrapWebFont(file);
        return openOverMemory(library, sfnt.sfnt.data(), sfnt.sfnt.size(), faceIndex);
    }
    auto* stream = new FT_StreamRec{};
    stream->size = (unsigned long)size;
    if (size <= wholeReadLimit) {
        auto* bytes = new unsigned char[std::size_t(size)];
        const bool complete = readFileRange(fd, bytes, 0, size);
        ::close(fd);
        if (!complete) {
            // The stream has not reached FreeType yet, so no callback will free it.
            delete[] bytes;
            delete stream;
            return nullptr;
        }
        stream->base = bytes;
        stream->close = closeMemoryStream;
    } else {
        // The descriptor now belongs to the stream and is closed by closeStream.
        stream->descriptor.value = fd;
        stream->read = readStream;
        stream->close = closeStream;
    }
    return openOverStream(library, stream, faceIndex);
}

}  // namespace Kernova
