// Font files that change or are not files at all. A file rewritten while it
// is read gives failed reads, never a fault (nothing maps it); a FIFO, a
// device or a folder named like a font is refused at once.

#include "fontfile/FontFileLoader.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/FreeTypeFaceFile.h"
#include "fontfile/RegularFile.h"
#include "render/ApplicationFontFile.h"
#include "render/ColorSpecimen.h"
#include "render/FaceFile.h"
#include "render/FreeTypeRasterizer.h"
#include "render/SpecimenFontResolver.h"
#include "render/SpecimenProbes.h"
#include "render/SvgSpecimens.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TestLimits.h"

#include <QFile>
#include <QFontDatabase>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

struct Reader {
    const char* name;
    std::function<void(const QString& path)> read;
};

FT_Library threadLibrary()
{
    thread_local struct Library {
        FT_Library library = nullptr;
        Library() { FT_Init_FreeType(&library); }
        ~Library() { FT_Done_FreeType(library); }
    } holder;
    return holder.library;
}

void loadEveryGlyph(FT_Face face)
{
    if (!face)
        return;
    for (FT_Long g = 0; g < std::min<FT_Long>(face->num_glyphs, 64); ++g)
        FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_DEFAULT);
    FT_Done_Face(face);
}

// Every way the program reads a font file by its path.
const std::vector<Reader>& readers()
{
    static const std::vector<Reader> all = {
        {"LoadedFontFile", [](const QString& p) { LoadedFontFile f; f.load(p.toStdString(), 12, kMaxFontFileBytes); }},
        {"LoadedFontFileWhole",
         [](const QString& p) { LoadedFontFile f; f.load(p.toStdString(), 12, kMaxFontFileBytes, UINT64_MAX); }},
        {"FontFileStream", [](const QString& p) { openFontFile(p.toStdString(), 12); }},
        {"readRegularFile", [](const QString& p) { readRegularFile(p.toStdString(), kMaxFontFileBytes); }},
        {"openFreeTypeFace", [](const QString& p) { loadEveryGlyph(openFreeTypeFace(threadLibrary(), p.toStdString(), 0)); }},
        {"openFreeTypeFaceStreamed",
         [](const QString& p) { loadEveryGlyph(openFreeTypeFace(threadLibrary(), p.toStdString(), 0, 0)); }},
        {"openStreamedFace", [](const QString& p) { loadEveryGlyph(openStreamedFace(threadLibrary(), p)); }},
        {"probes",
         [](const QString& p) {
             isItalicFontFile(p);
             hasFvarTable(p);
             hasBitmapColorTables(p);
             hasSvgGlyphDocuments(p);
             hasSoundSvgIndex(p);
             hasColrColorGlyphs(p);
             isColorFontFile(p);
             fileHasColorTables(p);
             startsLikeAFontFile(p);
         }},
        {"svgSpecimens",
         [](const QString& p) {
             std::string svg;
             buildSvgGlyphSpecimen(p.toStdString(), "Ag", svg, {});
             buildOutlineSvgSpecimen(p.toStdString(), "Ag", svg, {});
         }},
        {"freeTypeSpecimen",
         [](const QString& p) {
             renderSpecimenFreeType(p, QStringLiteral("Ag"), 24, {}, 0, 0, QColor(0, 0, 0), 1.2f, 0, false, QColor(),
                                    false);
         }},
        {"applicationFont",
         [](const QString& p) {
             const int id = addApplicationFontFile(p);
             if (id >= 0)
                 QFontDatabase::removeApplicationFont(id);
         }},
    };
    return all;
}

void copyFile(const QString& from, const std::filesystem::path& to)
{
    std::filesystem::copy_file(from.toStdString(), to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

// A second thread rewrites the file in place (the same inode, as a sync
// client or an editor saving over it does) between whole, empty, 1,000
// bytes and half, while each reader runs over it again and again. A mapped
// file would raise SIGBUS on a page past the new end and end this process.
TEST(ChangingFontFile, EveryReaderSurvivesAFileShrinkingUnderIt)
{
    const auto dir = makeTempDir("shrink");
    for (const char* source : {"fonts/DejaVuSans.ttf", "generated/svg.ttf", "generated/colr-cpal.ttf"}) {
        const QString original = fixture(source);
        QFile in(original);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << source;
        const QByteArray whole = in.readAll();
        const auto path = dir / std::filesystem::path(source).filename();
        copyFile(original, path);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);

        std::atomic<bool> stop{false};
        std::atomic<long> flips{0};
        std::thread writer([&] {
            const off_t sizes[] = {off_t(whole.size()), 0, 1000, off_t(whole.size() / 2)};
            for (long i = 0; !stop.load(); ++i) {
                const off_t size = sizes[i % 4];
                if (::ftruncate(fd, size) == 0 && size > 0)
                    (void)!::pwrite(fd, whole.constData(), size_t(size), 0);
                flips.fetch_add(1);
                std::this_thread::yield();
            }
        });
        const QString qpath = QString::fromStdString(path.string());
        // Every reader runs its rounds, and they go on until the file has
        // changed often enough (a loaded machine may run the writer late).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Limits::kWorkMs);
        for (int pass = 0; pass == 0 || (flips.load() < 1000 && std::chrono::steady_clock::now() < deadline); ++pass) {
            for (const Reader& reader : readers()) {
                const int rounds = std::string(reader.name) == "applicationFont" ? 100 : 700;
                for (int i = 0; i < rounds; ++i)
                    reader.read(qpath);
            }
        }
        stop = true;
        writer.join();
        ::close(fd);
        EXPECT_GE(flips.load(), 1000) << source << ": the file hardly changed while it was read";
    }
}

// A FIFO (nobody writing), a link to /dev/zero and a folder, each named like
// a font: every reader gives up at once instead of waiting for a writer or
// reading without end.
TEST(ChangingFontFile, EveryReaderRefusesWhatIsNoRegularFile)
{
    const auto dir = makeTempDir("notfile");
    const auto fifo = dir / "pipe.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = dir / "zero.ttf";
    std::filesystem::create_symlink("/dev/zero", zero);
    const auto folder = dir / "folder.ttf";
    std::filesystem::create_directory(folder);

    for (const auto& target : {fifo, zero, folder}) {
        for (const Reader& reader : readers()) {
            const QString path = QString::fromStdString(target.string());
            std::promise<void> done;
            auto finished = done.get_future();
            std::thread worker([&] {
                reader.read(path);
                done.set_value();
            });
            const bool inTime =
                finished.wait_for(std::chrono::milliseconds(Limits::kAnswerMs)) == std::future_status::ready;
            EXPECT_TRUE(inTime) << reader.name << " waited on " << target.filename();
            if (!inTime && target == fifo) {
                // Release the reader blocked in open() so the thread can end.
                const int writerEnd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writerEnd >= 0)
                    ::close(writerEnd);
            }
            if (inTime || target == fifo)
                worker.join();
            else
                worker.detach();  // reads /dev/zero without end: the failure above says so
        }
    }
}
