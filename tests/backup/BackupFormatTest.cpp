// The backup file forms: the container's bytes, plain JSON, key order,
// failed writes that keep the older file, hostile containers, and the
// library fingerprint.
#include "backup/BackupContainer.h"
#include "backup/BackupJson.h"
#include "backup/BackupText.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <functional>
#include <regex>

namespace {

using namespace Kernova;
using namespace Kernova::Test;
using ordered = nlohmann::ordered_json;

// Every object's members in ascending byte order, at every level.
bool keysSorted(const ordered& value)
{
    if (value.is_object()) {
        std::string previous;
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            // The test is strict, so equal neighbours fail as well. The first flag is needed
            // because an empty key is legal JSON and would not be greater than the empty starting
            // value of previous.
            if (!first && !(previous < key))
                return false;
            previous = key;
            first = false;
            if (!keysSorted(member))
                return false;
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            if (!keysSorted(element))
                return false;
        }
    }
    return true;
}

void fillSmallLibrary(BackupLibrary& lib)
{
    lib.addFont("/srv/Fonts/Brand/A.otf", "Brand Sans", "Bold", "BrandSans-Bold");
    lib.store->addWatchedFolder("/srv/Fonts");
    const std::string id = lib.store->mergeCollection("col_1", "Brand", "folder", "#ea580c", "");
    lib.store->addFontToCollection(id, "/srv/Fonts/Brand/A.otf");
    lib.store->setFavorite("/srv/Fonts/Brand/A.otf", true);
    TagRecord tag;
    tag.id = "tag-x";
    tag.name = "Retro";
    EXPECT_TRUE(lib.db->saveTag(tag));
    EXPECT_TRUE(lib.db->assignFontTag("/srv/Fonts/Brand/A.otf", "tag-x", true));
}

TEST(BackupFormat, ContainerHeaderLengthAndQtCompressedStream)
{
    BackupLibrary lib;
    fillSmallLibrary(lib);
    const std::string path = (lib.root / "out.knbackup").string();
    std::string error;
    ASSERT_TRUE(lib.manager->exportBackup(path, error, true)) << error;
    const std::string bytes = readTextFile(path);
    // Nine bytes come before the compressed stream: four of magic, one of version and four of
    // length. The check has to stop the test, since bytes 5 to 8 are read directly below.
    ASSERT_GT(bytes.size(), 9u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("KNBK\x01", 5));

    std::string json;
    ASSERT_EQ(Backup::unpackBackupBytes(bytes, json), Backup::ContainerStatus::Unpacked);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The length is stored big-endian, so 00 00 01 2C means 300. Widening to uint32_t before the
    // shift keeps a high top byte from overflowing a signed int.
    const uint32_t declared = (uint32_t(p[5]) << 24) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 8) | p[8];
    EXPECT_EQ(declared, json.size());
    // qCompress writes its own big-endian length of four bytes ahead of the zlib stream.
    // Everything after the version byte must therefore equal its output at level 9, and
    // qUncompress can read it as it stands.
    const QByteArray qt = qCompress(QByteArray::fromStdString(json), 9);
    EXPECT_EQ(bytes.substr(5), qt.toStdString());

    // ordered_json keeps members in the order of the text. Plain nlohmann::json would sort them
    // while parsing, and keysSorted would then pass for any input.
    const ordered doc = ordered::parse(json);
    EXPECT_TRUE(keysSorted(doc));
    // A line break inside a string value is written as an escape, so a raw one could only come
    // from indentation.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_EQ(doc["manifest"]["appVersion"], "1.0.0 (Build 522)");
    EXPECT_EQ(doc["manifest"]["format"], "kernova_portable_backup");
    EXPECT_EQ(doc["manifest"]["deviceName"], Backup::LibraryBackupManager::getDeviceName());
    EXPECT_EQ(doc["manifest"]["stats"]["collectionsCount"], 1);
    EXPECT_EQ(doc["collections"][0]["fonts"][0]["rel"], "Brand/A.otf");
    EXPECT_EQ(doc.size(), 7u);
}

// The text is the compact dump of its document (members in byte order, the
// same escapes and number forms), over every part of the document and texts
// that need escaping; the indented form is the same document.
TEST(BackupFormat, TheWrittenTextIsTheCompactDumpOfItsDocument)
{
    BackupLibrary lib;
    const std::string odd = "Q\"uote \\ tab\t nl\n ctl\x01 del\x7F \xC3\xA4";
    lib.addFont("/srv/Fonts/Brand/A.otf", "Brand Sans", "Bold", "BrandSans-Bold");
    lib.addFont("/srv/Fonts/" + odd + ".otf", odd, odd, "");
    lib.addFont("/home/u/Dropbox/Type/B.ttf", "Cloud", "Regular", "Cloud-Regular");
    lib.store->addWatchedFolder("/srv/Fonts");
    const std::string id = lib.store->mergeCollection("col_1", odd, "folder", "#ea580c", "");
    lib.store->setCollectionProject(id, odd, true);
    lib.store->addFontToCollection(id, "/srv/Fonts/Brand/A.otf");
    lib.store->addFontToCollection(id, "/srv/Fonts/" + odd + ".otf");
    lib.store->addFontToCollection(id, "https://fonts.gstatic.com/s/roboto/v30/Roboto-Bold.ttf");
    (void)lib.store->mergeCollection("col_2", "Empty", "folder", "#ea580c", id);
    lib.store->setFavorite("/home/u/Dropbox/Type/B.ttf", true);
    lib.store->addFavoriteFamily(odd);
    TagRecord tag;
    tag.id = "tag-x";
    tag.name = odd;
    tag.createdAt = -5;
    ASSERT_TRUE(lib.db->saveTag(tag));
    ASSERT_TRUE(lib.db->assignFontTag("/srv/Fonts/" + odd + ".otf", "tag-x", true));
    FontNote note;
    note.fontKey = "/srv/Fonts/Brand/A.otf";
    note.notes = odd;
    note.updatedAt = 1700000000;
    ASSERT_TRUE(lib.db->setFontNote(note));
    ManualStyleOverride style;
    style.postscriptName = "BrandSans-Bold";
    style.familyName = "Brand Sans";
    style.styleName = odd;
    style.classification = 2;
    (void)lib.db->applyManualStyleOverride(style);

    std::string json, error;
    ASSERT_TRUE(lib.manager->buildBackupJson(false, json, error)) << error;
    // nlohmann::json holds object members sorted by key, so parsing and dumping gives one
    // canonical text. The writer has to match it in member order, escapes and number forms alike.
    EXPECT_EQ(json, nlohmann::json::parse(json).dump());
    const nlohmann::json doc = nlohmann::json::parse(json);
    EXPECT_EQ(doc["collections"].size(), 2u);
    EXPECT_EQ(doc["collections"][0]["fonts"].size(), 3u);
    EXPECT_EQ(doc["collections"][0]["fonts"][1]["fam"], odd);
    // This font was never added to the library; the collection knows it only by its web address,
    // from which the provider is worked out.
    EXPECT_EQ(doc["collections"][0]["fonts"][2]["provider"], "google");
    EXPECT_EQ(doc["collections"][1]["fonts"], nlohmann::json::array());
    // For a font under a Dropbox folder, cloudRel is the path below that folder:
    // /home/u/Dropbox/Type/B.ttf gives Type/B.ttf. The font lies outside the watched folder.
    EXPECT_EQ(doc["favorites"]["fonts"][0]["cloudRel"], "Type/B.ttf");
    EXPECT_EQ(doc["favorites"]["families"].size(), 1u);
    EXPECT_EQ(doc["fontNotes"][0]["notes"], odd);
    // One font and one family are favourites, yet the count is 1: the two kinds are not added
    // together.
    EXPECT_EQ(doc["manifest"]["stats"]["favoritesCount"], 1);

    // The indented form is the same document.
    std::string pretty;
    ASSERT_TRUE(lib.manager->buildBackupJson(true, pretty, error)) << error;
    const nlohmann::json prettyDoc = nlohmann::json::parse(pretty);
    EXPECT_EQ(pretty, prettyDoc.dump(2));
    // Only the collections are compared between the two forms, because the manifest carries the
    // time of export and the clock may move on between the two calls.
    EXPECT_EQ(prettyDoc["collections"], doc["collections"]);
}

// The bytes of exported documents, as earlier builds wrote them: a change
// of writer must leave every one as it is. Only the export's time and the
// machine's name are blanked before the comparison.
std::string withoutClockAndMachine(std::string text)
{
    // The pattern needs the three members side by side in the compact form, without spaces. A
    // tag's own createdAt is left alone, because no createdIso follows it.
    text = std::regex_replace(text, std::regex(R"("createdAt":[0-9]+,"createdIso":"[^"]*","deviceName":"[^"]*")"),
                              R"("createdAt":0,"createdIso":"","deviceName":"")");
    return text;
}

TEST(BackupFormat, ExportsKeepTheBytesEarlierBuildsWrote)
{
    // Adds characters on which JSON writers differ: the slash, which may be escaped but need not
    // be, U+2028, and an emoji of four UTF-8 bytes that an ASCII-only writer would turn into a
    // surrogate pair. In the font path below, the slash also makes one more folder level.
    const std::string odd = "Q\"uote \\ sl/ash tab\t nl\n cr\r ctl\x01\x1F del\x7F \xC3\xA4 \xE2\x80\xA8 \xF0\x9F\x98\x80";
    const struct {
        const char* name;
        std::function<void(BackupLibrary&)> fill;
        const char* written;  // below tests/fixtures/backup
    } cases[] = {
        {"empty", [](BackupLibrary&) {}, "empty.json"},
        {"escapes and non-ASCII everywhere",
         [&odd](BackupLibrary& lib) {
             lib.addFont("/srv/Fonts/" + odd + ".otf", odd, odd, "");
             lib.addFont("/home/u/Dropbox/Type/B.ttf", "Cloud", "Regular", "Cloud-Regular");
             lib.store->addWatchedFolder("/srv/Fonts");
             const std::string id = lib.store->mergeCollection("col_1", odd, "folder", "#ea580c", "");
             lib.store->setCollectionProject(id, odd, true);
             lib.store->addFontToCollection(id, "/srv/Fonts/" + odd + ".otf");
             lib.store->addFontToCollection(id, "https://fonts.gstatic.com/s/roboto/v30/Roboto-Bold.ttf");
             lib.store->setFavorite("/home/u/Dropbox/Type/B.ttf", true);
             lib.store->addFavoriteFamily(odd);
             TagRecord tag;
             tag.id = "tag-\xC3\xA4";
             tag.name = odd;
             tag.rulesJson = R"({"match":"all","weight":1.0,"size":3.14})";
             tag.createdAt = -5;
             // A failed ASSERT_TRUE in here returns from the lambda only. The test is marked as
             // failed, but the loop still goes on to compare the export.
             ASSERT_TRUE(lib.db->saveTag(tag));
             ASSERT_TRUE(lib.db->assignFontTag("/srv/Fonts/" + odd + ".otf", tag.id, true));
             FontNote note;
             note.fontKey = "/home/u/Dropbox/Type/B.ttf";
             note.notes = odd;
             note.updatedAt = 1700000000;
             ASSERT_TRUE(lib.db->setFontNote(note));
             ManualStyleOverride style;
             style.postscriptName = "Cloud-Regular";
             style.familyName = "Cloud";
             style.styleName = odd;
             style.classification = 2;
             (void)lib.db->applyManualStyleOverride(style);
         },
         "escapes.json"},
        {"numbers in the licence file",
         [](BackupLibrary& lib) {
             lib.addFont("/srv/Fonts/Brand/A.otf", "Brand Sans", "Bold", "BrandSans-Bold");
             // The updatedAt values come as a fraction, a whole number with a decimal point and an
             // exponent, while "seat 1.0" and "1e3" are strings that only look like numbers. Only
             // the first path belongs to a font in the library. The fixture settles how each of
             // them is written.
             writeTextFile(lib.licencePath(),
                           R"({"/srv/Fonts/Brand/A.otf":{"notes":"seat 1.0","tier":"Desktop","updatedAt":3.14},)"
                           R"("/srv/Fonts/Gone.otf":{"vendor":"V\u00e9ndor \"x\"","updatedAt":1.0},)"
                           R"("/srv/Fonts/Big.otf":{"invoiceNo":"1e3","updatedAt":1.7e9}})");
         },
         "licence-numbers.json"},
    };
    for (const auto& c : cases) {
        BackupLibrary lib;
        c.fill(lib);
        std::string json, error;
        ASSERT_TRUE(lib.manager->buildBackupJson(false, json, error)) << c.name << ": " << error;
        const std::string expected = readTextFile(fixturePath(std::string("backup/") + c.written));
        // An empty fixture ends the test here with its file name, before the comparison can report
        // the whole document as a difference.
        ASSERT_FALSE(expected.empty()) << c.written;
        EXPECT_EQ(withoutClockAndMachine(json), expected) << c.name;
        // The exported file must hold the same text as the string built in memory. It is a second
        // export with its own time, so it is blanked in the same way.
        const std::string path = (lib.root / "plain.json").string();
        ASSERT_TRUE(lib.manager->exportBackup(path, error, false)) << c.name << ": " << error;
        EXPECT_EQ(withoutClockAndMachine(readTextFile(path)), expected) << c.name;
    }
}

// Byte 0xFF cannot occur in UTF-8. One such name fails the whole export, although the other
// collection is valid, and no empty or partial file may be left at the path.
TEST(BackupFormat, NonAsciiIsWrittenRawAndInvalidUtf8FailsWithoutAFile)
{
    BackupLibrary lib;
    (void)lib.store->mergeCollection("col_u", "Schrift \xC3\xA4", "folder", "#ea580c", "");
    std::string json, error;
    ASSERT_TRUE(lib.manager->buildBackupJson(false, json, error));
    EXPECT_NE(json.find("Schrift \xC3\xA4"), std::string::npos);

    (void)lib.store->mergeCollection("col_bad", "Bad \xFF name", "folder", "#ea580c", "");
    const std::string path = (lib.root / "bad.json").string();
    EXPECT_FALSE(lib.manager->exportBackup(path, error, false));
    EXPECT_EQ(error.rfind("Export failed: ", 0), 0u) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Only the extension .json, in any mix of case, selects plain text. A file called just "json" has
// no extension and so becomes a container, as does a name with an unknown ending.
TEST(BackupFormat, PlainOrContainerByTheChosenName)
{
    const struct {
        const char* name;
        bool container;
    } cases[] = {{"a.json", false}, {"a.JSON", false}, {"a.Json", false}, {"a.knbackup", true},
                 {"a.bak", true},    {"json", true}};
    for (const auto& c : cases)
        EXPECT_EQ(Backup::exportWantsContainer(c.name), c.container) << c.name;
}

// A child process whose file-size limit stops the write half-way: the
// older backup must stay as it was.
TEST(BackupFormat, FullDiskKeepsTheOlderFile)
{
    BackupLibrary lib;
    // The document must outgrow the 4096-byte limit set below. The 400 names alone come to 8290
    // bytes: 18 for the fixed words in each, plus 1090 digits.
    for (int i = 0; i < 400; ++i)
        (void)lib.store->mergeCollection("col_" + std::to_string(i), "Collection number " + std::to_string(i), "folder",
                                   "#ea580c", "");
    const std::string path = (lib.root / "keep.json").string();
    writeTextFile(path, "older backup");
    lib.store->flush();  // no store write may be under way in the child
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process. With the signal ignored, the write that crosses
        // the limit returns an error instead, which exportBackup can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, and only in the child, so the parent can go on writing
        // files of any size.
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = lib.manager->exportBackup(path, error, false);
        const bool named = error.rfind("Export failed: ", 0) == 0;
        // The child's assertions would not reach the parent's test result, so the outcome travels
        // in the exit code: 0 if the export failed with the expected prefix. _exit also skips the
        // exit handlers and static destructors that the child inherited from the parent.
        _exit(!ok && named ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // This is false if a signal ended the child, in which case there would be no exit code to
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readTextFile(path), "older backup");
}

// Builds the nine bytes before the stream with any length and version, so that a test can declare
// a size that does not fit the data. Each cast keeps the low eight bits: 1000 is 0x3E8 and gives
// 00 00 03 E8.
std::string header(uint32_t length, unsigned char version = 1)
{
    std::string h("KNBK", 4);
    h.push_back(static_cast<char>(version));
    h.push_back(static_cast<char>(length >> 24));
    h.push_back(static_cast<char>(length >> 16));
    h.push_back(static_cast<char>(length >> 8));
    h.push_back(static_cast<char>(length));
    return h;
}

// Returns a bare zlib stream without the length that qCompress would put in front, leaving that to
// header(). compressBound gives the worst-case size; compress2 then sets size to the bytes really
// written, and the resize cuts off the rest.
std::string zlibCompress(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
              9);
    out.resize(size);
    return out;
}

TEST(BackupFormat, HostileContainersAreRefused)
{
    const std::string doc = R"({"collections":[]})";
    const std::string stream = zlibCompress(doc);
    // A gigabyte of zeros compresses to about a megabyte; built in pieces.
    std::string bomb;
    {
        // The zeroed struct matters, since deflateInit reads its allocator fields and takes null
        // as a request for the default ones.
        z_stream zs{};
        deflateInit(&zs, 9);
        std::string zeros(1 << 20, '\0');
        std::string out(1 << 16, '\0');
        for (int i = 0; i < 1024; ++i) {
            // deflate moves next_in forward as it reads, so the pointer has to be set back to the
            // start of the same block of zeros for each of the 1024 rounds.
            zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
            zs.avail_in = static_cast<uInt>(zeros.size());
            // Only the last round finishes the stream. All the blocks therefore end up in one zlib
            // stream that inflates to 1024 times 1 MiB.
            const int flush = i == 1023 ? Z_FINISH : Z_NO_FLUSH;
            do {
                // A full output buffer (avail_out at 0) means more may be waiting, so the loop
                // runs until a call leaves some room.
                zs.next_out = reinterpret_cast<Bytef*>(out.data());
                zs.avail_out = static_cast<uInt>(out.size());
                deflate(&zs, flush);
                bomb.append(out.data(), out.size() - zs.avail_out);
            } while (zs.avail_out == 0);
        }
        deflateEnd(&zs);
    }
    // The document is 18 bytes long, so the two near misses declare 17 and 19; both are refused,
    // as the length must match exactly. The six-byte case ends inside the length field, yet its
    // magic and version already mark it as a container, so it is Corrupted and not Plain. Version
    // 2 is not recognised as a container at all.
    const struct {
        const char* what;
        std::string bytes;
        Backup::ContainerStatus expected;
    } cases[] = {
        {"garbage", header(100) + "garbage that is no zlib stream", Backup::ContainerStatus::Corrupted},
        {"declared 4 GiB", header(0xFFFFFFFFu) + stream, Backup::ContainerStatus::Corrupted},
        {"inflate bomb declared small", header(1000) + bomb, Backup::ContainerStatus::Corrupted},
        {"inflate bomb declared at the cap", header(Backup::kMaxBackupJsonBytes) + bomb,
         Backup::ContainerStatus::Corrupted},
        {"truncated", header(static_cast<uint32_t>(doc.size())) + stream.substr(0, stream.size() / 2),
         Backup::ContainerStatus::Corrupted},
        {"length too small", header(static_cast<uint32_t>(doc.size() - 1)) + stream, Backup::ContainerStatus::Corrupted},
        {"length too large", header(static_cast<uint32_t>(doc.size() + 1)) + stream, Backup::ContainerStatus::Corrupted},
        {"header only", std::string("KNBK\x01\x00", 6), Backup::ContainerStatus::Corrupted},
        {"version 2 is plain text", header(static_cast<uint32_t>(doc.size()), 2) + stream,
         Backup::ContainerStatus::Plain},
        {"valid", header(static_cast<uint32_t>(doc.size())) + stream, Backup::ContainerStatus::Unpacked},
    };
    for (const auto& c : cases) {
        std::string json;
        EXPECT_EQ(Backup::unpackBackupBytes(c.bytes, json), c.expected) << c.what;
        if (c.expected == Backup::ContainerStatus::Unpacked) {
            EXPECT_EQ(json, doc);
        }
        // A refused container must hand nothing over, not even the part that was inflated before
        // the fault showed.
        if (c.expected == Backup::ContainerStatus::Corrupted) {
            EXPECT_TRUE(json.empty()) << c.what;
        }
    }

    BackupLibrary lib;
    const std::string path = (lib.root / "bomb.knbackup").string();
    writeTextFile(path, header(1000) + bomb);
    Backup::RestoreReport report;
    std::string error;
    EXPECT_FALSE(lib.manager->importBackup(path, {}, report, error));
    EXPECT_EQ(error, "Corrupted or invalid Kernova backup container.");
    // With version 2 the bytes pass the container step as plain text and fail one step later in
    // the JSON parser, since no JSON value begins with K. That is why the message differs from the
    // one above.
    writeTextFile(path, header(static_cast<uint32_t>(doc.size()), 2) + stream);
    EXPECT_FALSE(lib.manager->importBackup(path, {}, report, error));
    EXPECT_EQ(error.rfind("Restore payload parse error: ", 0), 0u) << error;
}

TEST(BackupFormat, JsonDepthAndFilesAreCapped)
{
    nlohmann::json out;
    std::string error;
    // The nesting limit lies somewhere between the 30 levels accepted and the 200 refused. Without
    // a limit, the depth of the input would decide how deep any recursive walk of the document
    // goes.
    EXPECT_FALSE(Backup::parseBackupJson(std::string(200, '[') + std::string(200, ']'), out, error));
    EXPECT_TRUE(Backup::parseBackupJson(std::string(30, '[') + std::string(30, ']'), out, error)) << error;
    EXPECT_FALSE(Backup::parseBackupJson("{\"a\":1} // comment", out, error));

    BackupLibrary lib;
    Backup::RestoreReport report;
    EXPECT_FALSE(lib.manager->importBackup(lib.root.string(), {}, report, error));  // a folder
    // /dev/zero never reaches an end, so an import that simply read to the end of the file would
    // not return.
    EXPECT_FALSE(lib.manager->importBackup("/dev/zero", {}, report, error));
}

TEST(BackupFormat, FingerprintOfTheOrganisationOutline)
{
    // Gives the SHA-256 of a text as lower-case hex, so that the expected outlines can be written
    // out in readable form below.
    auto sha = [](const std::string& text) {
        return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    };
    {
        BackupLibrary lib;
        // With no collections or tags, the favourites part remains, with a count of zero.
        EXPECT_EQ(lib.manager->computeLibraryFingerprint(), sha("F:0;"));
    }
    {
        BackupLibrary lib;
        const std::string id = lib.store->mergeCollection("col_1", "Brand", "folder", "#ea580c", "");
        for (const char* p : {"/f/1.otf", "/f/2.otf", "/f/3.otf"})
            lib.store->addFontToCollection(id, p);
        TagRecord tag;
        tag.id = "tag-x";
        tag.name = "Retro";
        EXPECT_TRUE(lib.db->saveTag(tag));
        // This tag is saved like the other but must not show up in the outline, which names only
        // tag-x. The collection adds its id, name and number of fonts, and F:2 stands for the two
        // favourites.
        TagRecord system;
        system.id = "tag-serif";
        system.name = "Serif";
        EXPECT_TRUE(lib.db->saveTag(system));
        lib.store->setFavorite("/f/1.otf", true);
        lib.store->setFavorite("/f/2.otf", true);
        EXPECT_EQ(lib.manager->computeLibraryFingerprint(), sha("C:col_1:Brand:3;T:tag-x:Retro;F:2;"));
    }
    {
        BackupLibrary lib;
        (void)lib.store->mergeCollection("c_a", "a", "folder", "#ea580c", "");
        (void)lib.store->mergeCollection("c_b", "B", "folder", "#ea580c", "");
        // B comes first although it was added second and has the later id. Names are ordered by
        // byte value, and "B" (0x42) is below "a" (0x61).
        EXPECT_EQ(lib.manager->computeLibraryFingerprint(), sha("C:c_b:B:0;C:c_a:a:0;F:0;"));
    }
}

TEST(BackupText, MaskedAccountsAndFileTags)
{
    // The first letter and the domain survive; text without an @ is masked completely, so nothing
    // of it shows.
    EXPECT_EQ(Backup::maskEmail("jane.doe@example.com"), "j***@example.com");
    EXPECT_EQ(Backup::maskEmail("not an address"), "***");
    // Outer spaces are trimmed before the dot, plus and @ turn into underscores; otherwise the tag
    // would start and end with one.
    EXPECT_EQ(Backup::accountTag(" j.d+x@ex.com "), "j_d_x_ex_com");
    // Each accented letter is two bytes long but leaves a single underscore.
    EXPECT_EQ(Backup::accountTag("\xC3\xA9t\xC3\xA9"), "_t_");
    EXPECT_EQ(Backup::normalizeNameKey("Open Sans Bold"), "opensansbold");
}

}  // namespace
