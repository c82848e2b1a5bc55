#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Kernova {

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

}  // namespace Kernova
