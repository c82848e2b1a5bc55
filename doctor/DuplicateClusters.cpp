/*
 * Groups catalogued font rows that describe the same face and decides which copy of each group to
 * keep. Rows are filed under a text key during the scan; building then drops rows that are
 * excluded, gone or the same file under another path, fills in missing versions and sorts what is
 * left by rank. A final pass over all clusters decides which files may be moved, since one
 * collection file can hold faces from several clusters. The version and size helpers supply the
 * ranking numbers and display texts.
 */
#include "doctor/DuplicateClusters.h"

#include "fontfile/FaceKey.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_set>
#include <system_error>

#include <sys/stat.h>

namespace Kernova {

namespace {

using Kernova::Text::lowerAscii;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// For text that is all white space the forward search ends at the end and the backward one at the
// beginning, so `first < last` fails and the result is empty.
std::string trimmed(std::string_view text)
{
    const auto notSpace = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v'; };
    const auto first = std::find_if(text.begin(), text.end(), notSpace);
    const auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

// Only the text is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && lowerAscii(text.substr(0, prefix.size())) == prefix;
}

bool isClassified(const DbFontRecord& row)
{
    return row.categorySource >= 1 && row.classification >= 0;
}

// Follows links, so a link whose target is gone counts as missing.
bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// What one copy is on disk: the file its path leads to (links followed) and
// the face within it. Two paths with the same identity are one copy.
struct CopyIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    // Faces of one collection share device and inode; without the index they would be taken for
    // the same copy.
    uint32_t face = 0;
    bool operator==(const CopyIdentity&) const = default;
};

// Gives nothing when the file's status cannot be read; such a copy is then never matched with
// another.
std::optional<CopyIdentity> identityOf(const std::string& faceKey)
{
    const FaceKeyParts parts = splitFaceKey(faceKey);
    struct stat st {};
    if (::stat(parts.path.c_str(), &st) != 0)
        return std::nullopt;
    return CopyIdentity{st.st_dev, st.st_ino, parts.faceIndex};
}

// Looks at the last part of the path only: a regular file reached through a linked folder is not a
// link here.
bool isLink(const std::string& faceKey)
{
    struct stat st {};
    return ::lstat(faceKeyPath(faceKey).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Keeps one copy of each identity: the one that is not a link, else the
// first by path, so the choice never depends on the input order.
void dropSameFileCopies(std::vector<DbFontRecord>& copies)
{
    std::vector<std::optional<CopyIdentity>> ids;
    ids.reserve(copies.size());
    for (const DbFontRecord& copy : copies)
        ids.push_back(identityOf(copy.filePath));
    std::vector<bool> drop(copies.size(), false);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (drop[i] || !ids[i])
            continue;
        // `kept` follows the best copy seen so far for this identity. If a link comes first and
        // the real file second, the link is marked as dropped and `kept` moves to the file; a
        // later link to it then loses.
        std::size_t kept = i;
        for (std::size_t j = i + 1; j < copies.size(); ++j) {
            if (drop[j] || !ids[j] || !(*ids[j] == *ids[i]))
                continue;
            const bool keptLink = isLink(copies[kept].filePath), otherLink = isLink(copies[j].filePath);
            // When exactly one of the two is a link, the other one wins; when both or neither are,
            // the smaller path does.
            const bool otherBetter =
                keptLink != otherLink ? keptLink : copies[j].filePath < copies[kept].filePath;
            if (otherBetter) {
                drop[kept] = true;
                kept = j;
            } else {
                drop[j] = true;
            }
        }
    }
    std::vector<DbFontRecord> kept;
    for (std::size_t i = 0; i < copies.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(copies[i]));
    copies = std::move(kept);
}

}  // namespace

// Family "My Sans", style "Bold", static, format "TTF" gives "my sans||bold||static||ttf".
// Variable and static fonts, and different formats, therefore never share a cluster.
std::string duplicateClusterKey(const DbFontRecord& row)
{
    std::string key = lowerAscii(row.familyName);
    key += "||";
    key += lowerAscii(row.styleName);
    key += row.isVariable ? "||variable" : "||static";
    key += "||";
    key += lowerAscii(row.format);
    return key;
}

// "Version 2.015;PS 2.000" gives 2.015 and "1.2.3" gives 1.2, because the second dot ends the
// number. A number too large for a double falls back to 1.0 as well.
double versionNumber(std::string_view version)
{
    const auto digit = std::find_if(version.begin(), version.end(), isDigit);
    if (digit == version.end())
        return 1.0;
    auto end = digit;
    bool dot = false;
    while (end != version.end() && (isDigit(*end) || (*end == '.' && !dot))) {
        dot = dot || *end == '.';
        ++end;
    }
    std::string number(digit, end);
    if (number.back() == '.')
        number.pop_back();  // "7." reads as 7
    double value = 1.0;
    // Reads the dot as the decimal point in every locale, which strtod would not.
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value))
        return 1.0;
    return value;
}

// "Version 1.10 beta" becomes "v1.10", "Ver. 4" becomes "v4" and "beta 2", which has no leading
// digit, becomes "vbeta 2".
std::string versionLabel(const std::string& version)
{
    if (version.empty())
        return "v1.0";
    std::string text = trimmed(version);
    // Cutting can leave nothing, as with ";PS 2.000"; the test for empty text further down turns
    // that into "v1.0".
    if (const auto semicolon = text.find(';'); semicolon != std::string::npos)
        text = trimmed(text.substr(0, semicolon));
    if (const auto newline = text.find('\n'); newline != std::string::npos)
        text = trimmed(text.substr(0, newline));
    if (startsWithNoCase(text, "version ")) {
        text = trimmed(text.substr(8));
    } else if (startsWithNoCase(text, "ver. ") || startsWithNoCase(text, "ver ")) {
        text = trimmed(text.substr(text.find(' ') + 1));
    } else if (text.size() >= 2 && (text[0] == 'v' || text[0] == 'V') && isDigit(text[1])) {
        // A leading "v" is removed only before a digit, so that the number can be cut at the next
        // space; the "v" is put back at the end.
        text = trimmed(text.substr(1));
    }
    const auto firstPart = text.find_first_not_of(' ');
    // Text starting with a number keeps only its first word. With no space after it, the length is
    // huge and substr stops at the end of the text.
    if (firstPart != std::string::npos && isDigit(text[firstPart]))
        text = text.substr(firstPart, text.find(' ', firstPart) - firstPart);
    if (text.empty())
        return "v1.0";
    if (text[0] == 'v' || text[0] == 'V')
        return text;
    return "v" + text;
}

// 1536 bytes round to "2 KB", and 1048575 bytes, one short of a megabyte, show as "1024 KB".
std::string formatFileSize(uint64_t bytes)
{
    char buffer[64];
    if (bytes >= 1048576ull)
        std::snprintf(buffer, sizeof buffer, "%.1f MB", double(bytes) / 1048576.0);
    else if (bytes < 1024ull)
        std::snprintf(buffer, sizeof buffer, "%llu B", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(buffer, sizeof buffer, "%llu KB",
                      static_cast<unsigned long long>(std::llround(double(bytes) / 1024.0)));
    return buffer;
}

bool duplicateRankBefore(const DbFontRecord& a, const DbFontRecord& b)
{
    // Versions are compared rounded to four decimals: a tolerance ("closer
    // than 0.0001 counts as equal") is not transitive, and a sort needs an
    // ordering that is.
    const double va = std::round(versionNumber(a.version) * 10000.0);
    const double vb = std::round(versionNumber(b.version) * 10000.0);
    if (va != vb)
        return va > vb;
    // Byte-wise, the longer text first when one is a prefix of the other; an
    // empty text is a prefix of every text, so it ranks last.
    if (a.version != b.version)
        return a.version > b.version;
    const bool ca = isClassified(a), cb = isClassified(b);
    if (ca != cb)
        return ca;
    const bool oa = a.format == "OTF", ob = b.format == "OTF";
    if (oa != ob)
        return oa;
    if (a.lastWriteTime != b.lastWriteTime)
        return uint64_t(a.lastWriteTime) > uint64_t(b.lastWriteTime);
    if (a.fileSize != b.fileSize)
        return uint64_t(a.fileSize) > uint64_t(b.fileSize);
    return a.filePath < b.filePath;
}

void DuplicateClusterMap::reserve(std::size_t rows)
{
    m_index.reserve(std::max<std::size_t>(rows, 1));
}

// The map stores a position in `m_clusters`, taken before the new cluster is added, so it points
// at that cluster. The vector keeps the first-seen order, which the hash map would not.
void DuplicateClusterMap::file(const DbFontRecord& row)
{
    const auto [it, added] = m_index.try_emplace(duplicateClusterKey(row), m_clusters.size());
    if (added)
        m_clusters.emplace_back();
    m_clusters[it->second].push_back(row);
}

// Works on copies of the filed rows, so the map itself stays unchanged. Clusters are checked for
// two copies again after the filters, as those may leave just one.
std::vector<DuplicateCluster> DuplicateClusterMap::build(const DuplicateClusterServices& services) const
{
    std::vector<DuplicateCluster> clusters;
    for (const auto& members : m_clusters) {
        if (members.size() < 2)
            continue;
        DuplicateCluster cluster;
        for (const DbFontRecord& row : members) {
            if (services.excluded && services.excluded(row))
                continue;
            const std::string file = faceKeyPath(row.filePath);
            if (!(services.exists ? services.exists(file) : fileExists(file)))
                continue;
            cluster.copies.push_back(row);
        }
        // Has to come before the count below: a file and a link to it would otherwise pass as two
        // copies, and archiving one could remove the only real file.
        dropSameFileCopies(cluster.copies);
        if (cluster.copies.size() < 2)
            continue;
        // Done before sorting, which ranks by version first, and only for clusters that survived
        // the checks, so other files are not opened for it.
        if (services.readVersion)
            for (DbFontRecord& copy : cluster.copies)
                if (copy.version.empty())
                    copy.version = services.readVersion(copy.filePath);
        std::sort(cluster.copies.begin(), cluster.copies.end(), duplicateRankBefore);

        DbFontRecord& preferred = cluster.copies.front();
        if (preferred.classification < 0 || preferred.categorySource == 0) {
            // The search runs in ranked order from the second copy, so the best-ranked classified
            // copy is the donor. The result goes only to the service; the preferred row in the
            // returned cluster keeps its old values.
            const auto donor = std::find_if(cluster.copies.begin() + 1, cluster.copies.end(), [](const DbFontRecord& c) {
                return c.classification >= 0 && c.categorySource > 0;
            });
            if (donor != cluster.copies.end() && services.writeClassifications) {
                ClassificationUpdate update;
                update.filePath = preferred.filePath;
                copyClassification(update, *donor);
                update.categoryConf = donor->categoryConf;
                update.categorySource = donor->categorySource;
                services.writeClassifications({update});
            }
        }
        clusters.push_back(std::move(cluster));
    }

    // A collection leaves its place only whole: when every face of it that
    // was filed is a redundant copy somewhere, and none is a kept copy.
    std::unordered_map<std::string, std::size_t> filedFaces, redundantFaces;
    std::unordered_set<std::string> keptFiles;
    // Counts every filed row, including excluded ones and those alone in their cluster, so a
    // collection holding a face like that stays where it is.
    for (const auto& members : m_clusters)
        for (const DbFontRecord& row : members)
            ++filedFaces[faceKeyPath(row.filePath)];
    for (const DuplicateCluster& cluster : clusters) {
        keptFiles.insert(faceKeyPath(cluster.copies.front().filePath));
        for (std::size_t i = 1; i < cluster.copies.size(); ++i)
            ++redundantFaces[faceKeyPath(cluster.copies[i].filePath)];
    }
    // Needs the finished counts of all clusters, hence a second loop. A collection with three
    // filed faces of which two are redundant gives 2 >= 3, so it stays; with all three redundant
    // it may move. Entry 0, the preferred copy, stays false.
    for (DuplicateCluster& cluster : clusters) {
        cluster.movable.assign(cluster.copies.size(), false);
        for (std::size_t i = 1; i < cluster.copies.size(); ++i) {
            const std::string file = faceKeyPath(cluster.copies[i].filePath);
            cluster.movable[i] = !hasCollectionExtension(file)
                                 || (keptFiles.count(file) == 0 && redundantFaces[file] >= filedFaces[file]);
        }
    }
    return clusters;
}

}  // namespace Kernova
