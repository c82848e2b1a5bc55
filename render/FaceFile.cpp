#include "render/FaceFile.h"

#include "fontfile/FaceKey.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Kernova {

namespace {

unsigned long readStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    const int fd = int(stream->descriptor.value);
    if (count == 0)  // a seek: succeeds (0) when the offset lies inside the file
        return offset <= stream->size ? 0 : 1;
    unsigned long done = 0;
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

// Reads the whole file; false when it does not arrive in full.
bool readWhole(int fd, unsigned char* buffer, unsigned long size)
{
    unsigned long done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (unsigned long)n;
    }
    return true;
}

}  // namespace

QString faceKeyFile(const QString& key)
{
    if (!key.contains(QLatin1Char('#')))
        return key;
    return QString::fromStdString(faceKeyPath(key.toStdString()));
}

FT_Face openStreamedFace(FT_Library library, const QString& key)
{
    if (!library || key.isEmpty())
        return nullptr;
    // A collection face's key names the file and the face.
    const FaceKeyParts parts = splitFaceKey(key.toStdString());
    const QString path = QString::fromStdString(parts.path);
    const FT_Long faceIndex = FT_Long(parts.faceIndex);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    // A web font is opened by FreeType from its path: FreeType unwraps it
    // into a stream of its own, which it leaks when the face was opened over
    // a stream the caller gave (a CFF-flavoured WOFF or WOFF2).
    unsigned char signature[4] = {};
    if (::pread(fd, signature, 4, 0) == 4 && signature[0] == 'w' && signature[1] == 'O' && signature[2] == 'F'
        && (signature[3] == 'F' || signature[3] == '2')) {
        ::close(fd);
        FT_Face face = nullptr;
        if (FT_New_Face(library, QFile::encodeName(path).constData(), faceIndex, &face) != 0)
            return nullptr;
        return face;
    }
    auto* stream = new FT_StreamRec{};
    stream->size = (unsigned long)st.st_size;
    if (st.st_size <= kWholeReadLimit) {
        auto* bytes = new unsigned char[size_t(st.st_size)];
        const bool complete = readWhole(fd, bytes, stream->size);
        ::close(fd);
        if (!complete) {
            delete[] bytes;
            delete stream;
            return nullptr;
        }
        stream->base = bytes;
        stream->close = closeMemoryStream;
    } else {
        stream->descriptor.value = fd;
        stream->read = readStream;
        stream->close = closeStream;
    }
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face face = nullptr;
    // On failure FreeType closes the stream itself (our close callback runs).
    if (FT_Open_Face(library, &args, faceIndex, &face) != 0)
        return nullptr;
    return face;
}

}  // namespace Kernova
