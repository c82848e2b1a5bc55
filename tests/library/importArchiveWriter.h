/*
 * Turns a list of ArchiveItem values into an archive file on disk. A test describes each member
 * with the constructor or one of the static makers, and writeArchive then writes them in list
 * order, each as a header followed by its data. Names and link targets go in as given, without
 * checks or clean-up, because the tests depend on bad ones arriving intact. fileBytes reads a
 * whole file back for comparing or patching.
 */
#pragma once

// Builds the archives the import tests feed in, with libarchive's writer, so
// that every hostile shape (links, climbing names, absolute names, bombs) is
// made exactly as a crafted archive would carry it.

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kernova::Test {

// One archive member. Which fields count depends on kind: data or zeros for a File, linkTarget for
// the two links, and neither for a Folder.
struct ArchiveItem {
    enum Kind { File, Folder, SymbolicLink, HardLink };
    std::string name;
    std::string data;        // a File's bytes
    Kind kind = File;
    std::string linkTarget;  // a link's target
    // When this is not 0 it wins over data, so a test can ask for many megabytes without holding
    // them in memory.
    std::size_t zeros = 0;   // a File of this many zero bytes instead of `data`

    // Not explicit on purpose of use: a table row can write a file simply as {"name", bytes}.
    ArchiveItem(std::string n, std::string bytes) : name(std::move(n)), data(std::move(bytes)) {}
    static ArchiveItem folder(std::string n) { return with(std::move(n), Folder, {}); }
    static ArchiveItem symlink(std::string n, std::string target) { return with(std::move(n), SymbolicLink, std::move(target)); }
    static ArchiveItem hardLink(std::string n, std::string target) { return with(std::move(n), HardLink, std::move(target)); }
    static ArchiveItem zeroes(std::string n, std::size_t count)
    {
        ArchiveItem item(std::move(n), {});
        item.zeros = count;
        return item;
    }

private:
    static ArchiveItem with(std::string n, Kind k, std::string target)
    {
        ArchiveItem item(std::move(n), {});
        item.kind = k;
        item.linkTarget = std::move(target);
        return item;
    }
};

enum class ArchiveFormat { Zip, Tar, TarGz };

// A file that cannot be opened gives an empty string, so callers that need the content must check
// for that.
inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeArchive(const std::filesystem::path& path, const std::vector<ArchiveItem>& items,
                         ArchiveFormat format = ArchiveFormat::Zip)
{
    archive* a = archive_write_new();
    if (format == ArchiveFormat::Zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        if (format == ArchiveFormat::TarGz)
            archive_write_add_filter_gzip(a);
    }
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    const std::string zeroBlock(64 * 1024, '\0');
    for (const ArchiveItem& item : items) {
        archive_entry* e = archive_entry_new();
        // c_str() ends the name at its first NUL, so an item cannot carry such a name. The test
        // that needs one patches the finished file instead.
        archive_entry_set_pathname(e, item.name.c_str());
        archive_entry_set_perm(e, 0644);
        switch (item.kind) {
        case ArchiveItem::File:
            archive_entry_set_filetype(e, AE_IFREG);
            // The size goes into the header before any data is written, so it has to equal the
            // number of bytes sent further down, from whichever source is used.
            archive_entry_set_size(e, static_cast<la_int64_t>(item.zeros ? item.zeros : item.data.size()));
            break;
        case ArchiveItem::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            break;
        case ArchiveItem::SymbolicLink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, item.linkTarget.c_str());
            break;
        case ArchiveItem::HardLink:
            // A hard link has no file type of its own: it is a regular entry with a link target
            // set, and no data follows it.
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, item.linkTarget.c_str());
            break;
        }
        // libarchive's codes are negative and fall with severity, so "less than ARCHIVE_WARN" lets
        // warnings pass and stops on real failures.
        if (archive_write_header(a, e) < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(a));
        if (item.kind == ArchiveItem::File) {
            if (item.zeros) {
                // Sends the zeros in blocks of at most 64 KiB: 8 MiB takes 128 rounds, and a
                // remainder goes out as a shorter last block.
                for (std::size_t left = item.zeros; left > 0;) {
                    const std::size_t n = std::min(left, zeroBlock.size());
                    archive_write_data(a, zeroBlock.data(), n);
                    left -= n;
                }
            } else if (!item.data.empty()) {
                archive_write_data(a, item.data.data(), item.data.size());
            }
        }
        archive_entry_free(e);
    }
    // Closing writes the end of the archive, such as a zip's central directory, so the file is
    // complete only after this.
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace Kernova::Test
