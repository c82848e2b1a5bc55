#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace Kernova {

// A four-character table tag as the big-endian number stored in the file.
constexpr uint32_t makeTag(const char (&t)[5])
{
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8)
         | uint32_t(uint8_t(t[3]));
}

// "SVG" with a NUL byte in place of the trailing space, as some fonts write it.
inline constexpr uint32_t kSvgTagWithNul = 0x53564700;

constexpr bool isSvgTag(uint32_t tag) { return tag == makeTag("SVG ") || tag == kSvgTagWithNul; }

// Bounds-checked view over big-endian font data. Every accessor refuses
// (an empty optional) when the requested range lies outside the span; offsets
// and lengths are checked in 64 bits so hostile values cannot wrap around.
// This is the only place that turns font bytes into numbers.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : m_data(data) {}

    std::size_t size() const { return m_data.size(); }
    std::span<const uint8_t> bytes() const { return m_data; }

    bool contains(uint64_t offset, uint64_t length) const
    {
        return offset <= m_data.size() && length <= m_data.size() - offset;
    }

    std::optional<uint8_t> u8(uint64_t offset) const
    {
        if (!contains(offset, 1))
            return std::nullopt;
        return m_data[offset];
    }

    std::optional<uint16_t> u16(uint64_t offset) const
    {
        if (!contains(offset, 2))
            return std::nullopt;
        return static_cast<uint16_t>((m_data[offset] << 8) | m_data[offset + 1]);
    }

    std::optional<int16_t> i16(uint64_t offset) const
    {
        const auto v = u16(offset);
        if (!v)
            return std::nullopt;
        return static_cast<int16_t>(*v);
    }

    std::optional<uint32_t> u32(uint64_t offset) const
    {
        if (!contains(offset, 4))
            return std::nullopt;
        return (uint32_t(m_data[offset]) << 24) | (uint32_t(m_data[offset + 1]) << 16)
             | (uint32_t(m_data[offset + 2]) << 8) | uint32_t(m_data[offset + 3]);
    }

    std::optional<int32_t> i32(uint64_t offset) const
    {
        const auto v = u32(offset);
        if (!v)
            return std::nullopt;
        return static_cast<int32_t>(*v);
    }

    // A four-character table tag as text.
    std::optional<std::string> tag(uint64_t offset) const
    {
        if (!contains(offset, 4))
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(m_data.data() + offset), 4);
    }

    // A sub-range as its own reader, or nothing when it does not fit.
    std::optional<ByteReader> sub(uint64_t offset, uint64_t length) const
    {
        if (!contains(offset, length))
            return std::nullopt;
        return ByteReader(m_data.subspan(offset, length));
    }

    // Everything from `offset` to the end (empty when offset is past it).
    ByteReader tail(uint64_t offset) const
    {
        if (offset >= m_data.size())
            return ByteReader();
        return ByteReader(m_data.subspan(offset));
    }

private:
    std::span<const uint8_t> m_data;
};

// A span checked once to hold at least N bytes, for the fixed-layout part of
// a table: its fields are read by offset without further checks, and a field
// that would reach past N bytes does not compile.
template <std::size_t N>
class FixedBytes {
public:
    static constexpr std::size_t kSize = N;

    // The N bytes at `offset`, or nothing when they do not fit.
    static std::optional<FixedBytes> at(const ByteReader& reader, uint64_t offset = 0)
    {
        const auto bytes = reader.sub(offset, N);
        if (!bytes)
            return std::nullopt;
        return FixedBytes(bytes->bytes().data());
    }

    template <std::size_t Offset>
    uint8_t u8() const
    {
        static_assert(Offset + 1 <= N);
        return m_data[Offset];
    }
    template <std::size_t Offset>
    uint16_t u16() const
    {
        static_assert(Offset + 2 <= N);
        return static_cast<uint16_t>((m_data[Offset] << 8) | m_data[Offset + 1]);
    }
    template <std::size_t Offset>
    int16_t i16() const
    {
        return static_cast<int16_t>(u16<Offset>());
    }
    template <std::size_t Offset>
    uint32_t u32() const
    {
        static_assert(Offset + 4 <= N);
        return (uint32_t(m_data[Offset]) << 24) | (uint32_t(m_data[Offset + 1]) << 16)
             | (uint32_t(m_data[Offset + 2]) << 8) | uint32_t(m_data[Offset + 3]);
    }
    template <std::size_t Offset>
    int32_t i32() const
    {
        return static_cast<int32_t>(u32<Offset>());
    }

private:
    explicit FixedBytes(const uint8_t* data) : m_data(data) {}
    const uint8_t* m_data;
};

// A read cursor over an in-memory file, for reading structures one after
// another. A read copies what is left of the request inside the buffer (none
// when the position is at or past the end) and records that count, so callers
// check lastCount() against what they asked for.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const uint8_t> data) : m_data(data) {}

    enum Origin : int { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    // Moves the position; it is clamped to [0, size]. An unknown origin only
    // applies the clamp. Always succeeds.
    bool seek(int64_t offset, int origin)
    {
        int64_t base = 0;
        bool known = true;
        switch (origin) {
        case FromStart: base = 0; break;
        case FromCurrent: base = static_cast<int64_t>(m_pos); break;
        case FromEnd: base = static_cast<int64_t>(m_data.size()); break;
        default: known = false; break;
        }
        if (known) {
            // Saturate instead of overflowing on hostile offsets.
            if (offset > 0 && base > INT64_MAX - offset)
                m_pos = m_data.size();
            else if (base + offset < 0)
                m_pos = 0;
            else
                m_pos = static_cast<uint64_t>(base + offset);
        }
        if (m_pos > m_data.size())
            m_pos = m_data.size();
        return true;
    }

    std::size_t read(uint8_t* destination, std::size_t count)
    {
        m_last = 0;
        if (!destination || count == 0 || m_pos >= m_data.size())
            return 0;
        const std::size_t available = m_data.size() - static_cast<std::size_t>(m_pos);
        m_last = count < available ? count : available;
        std::memcpy(destination, m_data.data() + m_pos, m_last);
        m_pos += m_last;
        return m_last;
    }

    std::size_t lastCount() const { return m_last; }
    uint64_t position() const { return m_pos; }
    std::size_t size() const { return m_data.size(); }

private:
    std::span<const uint8_t> m_data;
    uint64_t m_pos = 0;
    std::size_t m_last = 0;
};

}  // namespace Kernova
