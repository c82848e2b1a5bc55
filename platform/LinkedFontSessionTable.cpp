#include "platform/LinkedFontSessionTable.h"

#include "platform/AsciiText.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Platform {
namespace {

constexpr long kMaxFaces = 256;
// Fonts larger than this are linked for the session but not read into this
// process's own font database (which keeps a copy of every file it adds).
constexpr off_t kMaxProcessFontBytes = 256 * 1024 * 1024;

// A font file opened for reading: a regular file, opened without blocking
// (a FIFO would otherwise wait for a writer) and checked before FreeType or
// Qt read a byte of it. Every later read goes through this descriptor, so a
// path swapped for something else after the check is never read.
class OpenFont {
public:
    explicit OpenFont(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            logWarn("FontSessionTable: " + path + " is not a regular file; not loaded");
            ::close(fd);
            return;
        }
        m_fd = fd;
        m_size = st.st_size;
        // The canonical path of the very file opened, even if the name was
        // swapped for another file since.
        std::error_code ec;
        const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        m_identity = !ec && opened.is_absolute() ? opened.string() : fileIdentity(path);
    }
    ~OpenFont()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFont(const OpenFont&) = delete;
    OpenFont& operator=(const OpenFont&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const std::string& identity() const { return m_identity; }
    int fd() const { return m_fd; }
    off_t size() const { return m_size; }

    // The whole file, for this process's font database; empty when it cannot
    // be read or is too large.
    QByteArray readAll() const
    {
        if (m_fd < 0 || m_size <= 0 || m_size > kMaxProcessFontBytes)
            return {};
        QByteArray bytes(qsizetype(m_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(m_fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return {};
            done += n;
        }
        return bytes;
    }

private:
    int m_fd = -1;
    off_t m_size = 0;
    std::string m_identity;
};

// FreeType reads the open descriptor through a stream of our own.
unsigned long readStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    // A count of 0 is a seek: non-zero means it failed.
    if (count == 0)
        return offset > stream->size ? 1 : 0;
    const int fd = static_cast<int>(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void closeStream(FT_Stream) {}

FT_Error openFace(FT_Library library, const OpenFont& file, FT_StreamRec& stream, long index, FT_Face* face)
{
    stream = FT_StreamRec{};
    stream.size = static_cast<unsigned long>(file.size());
    stream.descriptor.value = file.fd();
    stream.read = readStream;
    stream.close = closeStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    return FT_Open_Face(library, &args, index, face);
}

uint64_t fnv1a64(std::string_view bytes)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool hasSfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// FreeType opens a truncated sfnt file and quietly drops the tables that
// reach past its end, so a face is only usable when its outline (or bitmap)
// tables survived and a glyph actually loads.
bool faceIsUsable(FT_Face face)
{
    if (face->num_glyphs <= 0)
        return false;
    if (FT_IS_SFNT(face)) {
        const bool trueType = hasSfntTable(face, TTAG_glyf) && hasSfntTable(face, TTAG_loca);
        const bool cff = hasSfntTable(face, TTAG_CFF) || hasSfntTable(face, TTAG_CFF2);
        const bool bitmaps = hasSfntTable(face, TTAG_CBDT) || hasSfntTable(face, TTAG_EBDT)
                             || hasSfntTable(face, TTAG_sbix);
        if (!trueType && !cff && !bitmaps)
            return false;
    }
    FT_Int32 flags = FT_LOAD_NO_HINTING;
    if (FT_IS_SCALABLE(face)) {
        flags |= FT_LOAD_NO_SCALE;
    } else if (face->num_fixed_sizes > 0) {
        if (FT_Select_Size(face, 0) != 0)
            return false;
    }
    return FT_Load_Glyph(face, 0, flags) == 0
           && FT_Load_Glyph(face, FT_UInt(face->num_glyphs - 1), flags) == 0;
}

std::string lowerExtension(const std::string& path)
{
    std::string ext = fs::path(path).extension().string();
    std::string clean;
    for (char c : ext) {
        c = Text::lowerAscii(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
            clean.push_back(c);
    }
    return clean.size() > 1 && clean.size() <= 8 ? clean : std::string(".font");
}

std::mutex& processFontScreenMutex()
{
    static std::mutex mutex;
    return mutex;
}

LinkedFontSessionTable::ProcessFontScreen& processFontScreen()
{
    static LinkedFontSessionTable::ProcessFontScreen screen;
    return screen;
}

bool passesProcessFontScreen(const QByteArray& bytes)
{
    LinkedFontSessionTable::ProcessFontScreen screen;
    {
        std::lock_guard lock(processFontScreenMutex());
        screen = processFontScreen();
    }
    return !screen || screen(bytes);
}

bool processFontsAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

LinkedFontSessionTable::LinkedFontSessionTable(fs::path folder, bool addToProcess)
    : m_folder(std::move(folder)), m_addToProcess(addToProcess)
{
}

fs::path LinkedFontSessionTable::defaultFolder()
{
    const fs::path base = userDataHome();
    return base.empty() ? fs::path() : base / "fonts" / "kernova-active";
}

namespace {

int countUsableFaces(const OpenFont& file)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    int usable = 0;
    FT_StreamRec stream{};
    FT_Face probe = nullptr;
    if (openFace(library, file, stream, -1, &probe) == 0) {
        const long faces = probe->num_faces;
        FT_Done_Face(probe);
        if (faces > 0 && faces <= kMaxFaces) {
            for (long i = 0; i < faces; ++i) {
                FT_Face face = nullptr;
                if (openFace(library, file, stream, i, &face) != 0)
                    break;
                const bool ok = faceIsUsable(face);
                FT_Done_Face(face);
                if (!ok)
                    break;
                ++usable;
            }
            if (usable != faces)
                usable = 0;
        }
    }
    FT_Done_FreeType(library);
    return usable;
}

}  // namespace

int LinkedFontSessionTable::countLoadableFaces(const std::string& path)
{
    const OpenFont file(path);
    return file.isOpen() ? countUsableFaces(file) : 0;
}

std::string LinkedFontSessionTable::identityLocked(const std::string& path) const
{
    const auto it = m_identities.find(path);
    return it != m_identities.end() ? it->second : fileIdentity(path);
}

fs::path LinkedFontSessionTable::linkPathFor(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return linkPathForIdentity(identityLocked(path));
}

fs::path LinkedFontSessionTable::linkPathForIdentity(const std::string& identity) const
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a64(identity)));
    return m_folder / ("kn-" + std::string(hex) + lowerExtension(identity));
}

bool LinkedFontSessionTable::linkPointsAt(const fs::path& link, const std::string& identity) const
{
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec)))
        return false;
    const fs::path target = fs::read_symlink(link, ec);
    return !ec && target.string() == identity;
}

bool LinkedFontSessionTable::ensureLink(const std::string& identity)
{
    const std::string& path = identity;
    const fs::path link = linkPathForIdentity(identity);
    if (linkPointsAt(link, identity))
        return true;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (fs::exists(fs::symlink_status(link, ec))) {
        // Another file's link under the same hash, or something we did not
        // make: leave it alone.
        logWarn("FontSessionTable: " + link.string() + " is taken; " + path + " not linked");
        return false;
    }
    // Build the link under a private name and rename it into place, so
    // fontconfig never sees a half-made entry.
    static std::atomic<unsigned> counter{0};
    const fs::path temporary = m_folder / (".kn-tmp-" + std::to_string(::getpid()) + "-"
                                           + std::to_string(counter++));
    fs::create_symlink(identity, temporary, ec);
    if (ec) {
        logWarn("FontSessionTable: cannot link " + path + ": " + ec.message());
        return false;
    }
    fs::rename(temporary, link, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

void LinkedFontSessionTable::removeLink(const std::string& identity)
{
    const fs::path link = linkPathForIdentity(identity);
    if (!linkPointsAt(link, identity))
        return;
    std::error_code ec;
    fs::remove(link, ec);
    if (ec)
        logWarn("FontSessionTable: cannot remove " + link.string() + ": " + ec.message());
}

int LinkedFontSessionTable::load(const std::string& path)
{
    if (path.empty())
        return 0;
    // The file is opened and checked before the table's lock is taken, so a
    // slow or hostile file never holds up the other loads.
    std::string identity;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_identities.find(path);
        if (it != m_identities.end()) {
            const auto entry = m_entries.find(it->second);
            if (entry != m_entries.end() && entry->second.count > 0) {
                if (!ensureLink(it->second))
                    return 0;  // the link went missing and cannot be made again
                ++entry->second.count;
                return entry->second.faces;
            }
        }
    }
    const OpenFont file(path);
    if (!file.isOpen())
        return 0;
    identity = file.identity();
    const int faces = countUsableFaces(file);
    if (faces == 0)
        return 0;
    // The screen comes before the link: every fontconfig program of the
    // session reads a linked font, and some FreeType builds crash on what
    // the screen turns down.
    const QByteArray bytes = file.readAll();
    if (!bytes.isEmpty() && !passesProcessFontScreen(bytes)) {
        logWarn("FontSessionTable: " + path + " has a damaged table that can crash programs reading it; not activated");
        std::lock_guard lock(m_mutex);
        if (m_entries.find(identity) == m_entries.end())
            removeLink(identity);  // a link an earlier run left
        return 0;
    }
    const QByteArray processCopy = m_addToProcess && processFontsAvailable() ? bytes : QByteArray();

    std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[identity];
    if (entry.count == 0) {
        if (!ensureLink(identity)) {
            m_entries.erase(identity);
            return 0;
        }
        entry.faces = faces;
        if (!processCopy.isEmpty())
            entry.processFontId = QFontDatabase::addApplicationFontFromData(processCopy);
    } else if (!ensureLink(identity)) {
        return 0;
    }
    m_identities[path] = identity;
    ++entry.count;
    return entry.faces;
}

bool LinkedFontSessionTable::unload(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const std::string identity = identityLocked(path);
    const auto it = m_entries.find(identity);
    if (it == m_entries.end()) {
        // A link left by an earlier run counts as one load.
        if (!linkPointsAt(linkPathForIdentity(identity), identity))
            return false;
        removeLink(identity);
        return true;
    }
    if (--it->second.count > 0)
        return true;
    removeLink(identity);
    if (it->second.processFontId >= 0 && processFontsAvailable())
        QFontDatabase::removeApplicationFont(it->second.processFontId);
    m_entries.erase(it);
    for (auto name = m_identities.begin(); name != m_identities.end();)
        name = name->second == identity ? m_identities.erase(name) : std::next(name);
    return true;
}

int LinkedFontSessionTable::loadCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const std::string identity = identityLocked(path);
    const auto it = m_entries.find(identity);
    if (it != m_entries.end())
        return it->second.count;
    return linkPointsAt(linkPathForIdentity(identity), identity) ? 1 : 0;
}

void LinkedFontSessionTable::setProcessFontScreen(ProcessFontScreen screen)
{
    std::lock_guard lock(processFontScreenMutex());
    processFontScreen() = std::move(screen);
}

int LinkedFontSessionTable::processFontId(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(identityLocked(path));
    return it == m_entries.end() ? -1 : it->second.processFontId;
}

}  // namespace Kernova::Platform
