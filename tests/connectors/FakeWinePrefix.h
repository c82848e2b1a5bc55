#pragma once
// A Wine prefix laid out as wineboot makes one (drive_c, dosdevices links,
// a user folder, system.reg and user.reg), built in a test folder, and a
// minimal Windows executable with a version resource.
#include "tests/support/TestEnvironment.h"

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Kernova::Test {

class FakeWinePrefix {
public:
    explicit FakeWinePrefix(const std::filesystem::path& root) : m_root(root)
    {
        std::filesystem::create_directories(root / "drive_c/users/kim/AppData/Roaming");
        std::filesystem::create_directories(root / "drive_c/users/Public");
        std::filesystem::create_directories(root / "dosdevices");
        std::filesystem::create_directory_symlink("../drive_c", root / "dosdevices/c:");
        setSystemRegistry("");
        setUserRegistry("");
    }

    // Registry texts below the header; Wine doubles backslashes in key names
    // and values, which callers write as "\\\\" in C++ literals.
    void setSystemRegistry(const std::string& body) const { writeTextFile(m_root / "system.reg", header() + body); }
    void setUserRegistry(const std::string& body) const { writeTextFile(m_root / "user.reg", header() + body); }

    // A folder or file below drive_c ("Program Files/Adobe/...").
    std::filesystem::path folder(const std::string& relative) const
    {
        std::filesystem::create_directories(m_root / "drive_c" / relative);
        return m_root / "drive_c" / relative;
    }
    void file(const std::string& relative, const std::string& content = "x") const
    {
        writeTextFile(m_root / "drive_c" / relative, content);
    }
    QString linuxPath(const std::string& relative) const
    {
        return QString::fromStdString(std::filesystem::canonical(m_root / "drive_c").string() + "/" + relative);
    }
    QString root() const { return QString::fromStdString(m_root.string()); }
    const std::filesystem::path& path() const { return m_root; }

private:
    static std::string header() { return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"; }
    std::filesystem::path m_root;
};

// A PE32 file whose version resource gives the file version major.minor.
inline std::string minimalPeWithVersion(std::uint16_t major, std::uint16_t minor)
{
    std::vector<std::uint8_t> b(0x200 + 0x100, 0);
    auto u16 = [&](std::size_t at, std::uint32_t v) {
        b[at] = std::uint8_t(v);
        b[at + 1] = std::uint8_t(v >> 8);
    };
    auto u32 = [&](std::size_t at, std::uint32_t v) {
        u16(at, v & 0xFFFF);
        u16(at + 2, v >> 16);
    };
    b[0] = 'M';
    b[1] = 'Z';
    u32(0x3C, 0x40);
    u32(0x40, 0x00004550);
    const std::size_t coff = 0x44;
    u16(coff, 0x14C);
    u16(coff + 2, 1);      // one section
    u16(coff + 16, 224);  // optional header size
    const std::size_t optional = coff + 20;
    u16(optional, 0x10B);
    u32(optional + 92, 16);
    u32(optional + 96 + 16, 0x1000);  // resource directory
    u32(optional + 96 + 20, 0x100);
    const std::size_t section = optional + 224;
    std::copy_n(".rsrc", 5, b.begin() + static_cast<std::ptrdiff_t>(section));
    u32(section + 8, 0x100);
    u32(section + 12, 0x1000);
    u32(section + 16, 0x100);
    u32(section + 20, 0x200);
    const std::size_t r = 0x200;
    u16(r + 14, 1);
    u32(r + 16, 16);
    u32(r + 20, 0x80000000u | 0x18);
    u16(r + 0x18 + 14, 1);
    u32(r + 0x18 + 16, 1);
    u32(r + 0x18 + 20, 0x80000000u | 0x30);
    u16(r + 0x30 + 14, 1);
    u32(r + 0x30 + 16, 0x409);
    u32(r + 0x30 + 20, 0x48);
    u32(r + 0x48, 0x1000 + 0x58);
    u32(r + 0x48 + 4, 92);
    const std::size_t v = r + 0x58;
    u16(v, 92);
    u16(v + 2, 52);
    const char key[] = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < sizeof key; ++i)
        u16(v + 6 + i * 2, std::uint8_t(key[i]));
    u32(v + 40, 0xFEEF04BD);
    u32(v + 44, 0x00010000);
    u32(v + 48, (std::uint32_t(major) << 16) | minor);
    return std::string(b.begin(), b.end());
}

}  // namespace Kernova::Test
