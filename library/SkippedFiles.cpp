/*
 * Tests an uncatalogued file in a fixed order (size, first four bytes, web font signature) and
 * tallies the resulting reason under a mutex, from which the one-line summary is later built.
 */
#include "library/SkippedFiles.h"

#include "fontfile/FontFileParser.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/WebFontDecoder.h"

namespace Kernova {

std::string skipReason(const std::string& path)
{
    const auto size = FontFileStream::fileSize(path);
    if (!size)
        return "could not be read";
    if (*size > kMaxFontFileBytes)
        return "larger than 200 MB";
    const FontFileStream file(path);
    const auto head = file.readExact(0, 4);
    if (!head)
        return "could not be read";
    if (webFontFormatOf(*head) != WebFontFormat::None)
        return "web font that could not be unpacked";
    return "damaged or not a font";
}

void SkippedFiles::add(const std::string& path)
{
    // Worked out before the lock is taken, so that disk reads do not hold up other threads adding
    // or counting.
    std::string reason = skipReason(path);
    std::lock_guard lock(m_mutex);
    ++m_count;
    ++m_reasons[reason];
}

uint64_t SkippedFiles::count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

std::string SkippedFiles::summary() const
{
    std::lock_guard lock(m_mutex);
    if (m_count == 0)
        return {};
    std::string text = std::to_string(m_count) + (m_count == 1 ? " file skipped: " : " files skipped: ");
    bool first = true;
    // The map is sorted, so reasons appear in alphabetical order, not by how many files each has.
    for (const auto& [reason, n] : m_reasons) {
        text += (first ? "" : ", ") + std::to_string(n) + " " + reason;
        first = false;
    }
    return text;
}

}  // namespace Kernova
