/*
 * Turns the "k=v" tokens of a layer line into a fixed table of entries and answers typed lookups
 * on it. A single number fills both the integer and the float field of its entry, so getInt and
 * getFloat work whichever way it was written; arrays are reached through getArray alone. When a
 * key is repeated, the last token wins.
 */
#include "analysis/nn/ParamDict.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace Kernova::nn {

// The spelling picks the type: "3" is an integer, "3.0" and "3e0" are floats. Only the matching
// output is written, and both should be ignored when the result is false.
bool parseParamNumber(std::string_view text, bool& isFloat, int& i, float& f)
{
    if (text.empty())
        return false;
    isFloat = text.find_first_of(".eE") != std::string_view::npos;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (isFloat) {
        // from_chars also reads "inf" and "nan"; only finite values are weights.
        const auto [ptr, ec] = std::from_chars(first, last, f);
        // Requiring ptr == last rejects trailing text, such as the "e" left over from "1e".
        return ec == std::errc() && ptr == last && std::isfinite(f);
    }
    const auto [ptr, ec] = std::from_chars(first, last, i);
    return ec == std::errc() && ptr == last;
}

bool ParamDict::parseToken(std::string_view token, std::string& error)
{
    const std::size_t eq = token.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        error = "malformed parameter \"" + std::string(token) + "\"";
        return false;
    }
    int key = 0;
    const std::string_view keyText = token.substr(0, eq);
    const auto [kp, kec] = std::from_chars(keyText.data(), keyText.data() + keyText.size(), key);
    if (kec != std::errc() || kp != keyText.data() + keyText.size()) {
        error = "malformed parameter key \"" + std::string(keyText) + "\"";
        return false;
    }
    std::string_view value = token.substr(eq + 1);
    const bool isArray = key <= -23300;
    // Key -23305 maps to slot 5 and -23331 to 31, while -23332 gives 32 and is rejected. The
    // widening to 64 bits keeps the negation of the smallest int from overflowing.
    const int64_t id = isArray ? -int64_t(key) - 23300 : key;
    if (id < 0 || id >= kMaxKeys) {
        error = "parameter key out of range: " + std::string(keyText);
        return false;
    }
    Entry& entry = entries_[id];
    if (!isArray) {
        bool isFloat = false;
        if (!parseParamNumber(value, isFloat, entry.i, entry.f)) {
            error = "malformed parameter value \"" + std::string(token) + "\"";
            return false;
        }
        entry.kind = isFloat ? Kind::Float : Kind::Int;
        // Converting a float outside the int range is undefined, hence the limits; 2147483520 is
        // the largest float below 2^31. Values inside are truncated, so 2.7 reads as 2.
        if (isFloat)  // an integer read of a float setting saturates
            entry.i = entry.f >= 2147483520.0f ? INT32_MAX : entry.f <= -2147483648.0f ? INT32_MIN : int(entry.f);
        else
            entry.f = float(entry.i);
        return true;
    }
    // n,v1,...,vn: the count is checked against the commas actually present
    // before anything is reserved.
    const std::size_t comma = value.find(',');
    const std::string_view countText = value.substr(0, comma);
    int count = 0;
    bool isFloat = false;
    float ignored = 0.0f;
    if (!parseParamNumber(countText, isFloat, count, ignored) || isFloat || count < 0) {
        error = "malformed array count in \"" + std::string(token) + "\"";
        return false;
    }
    uint64_t commas = 0;
    for (const char ch : value)
        commas += ch == ',' ? 1 : 0;
    // Each value costs one comma, so the token's own length bounds the reservation. "3,1,2,3" has
    // count 3 and 3 commas; "0" alone is a valid empty array.
    if (uint64_t(count) != commas) {
        error = "array count does not match its values in \"" + std::string(token) + "\"";
        return false;
    }
    entry.array.clear();
    entry.array.reserve(std::size_t(count));
    std::string_view rest = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    for (int n = 0; n < count; ++n) {
        const std::size_t next = rest.find(',');
        const std::string_view item = rest.substr(0, next);
        int iv = 0;
        float fv = 0.0f;
        bool itemFloat = false;
        // An empty item fails here: "2,1," passes the comma check, but its second value has no
        // text.
        if (!parseParamNumber(item, itemFloat, iv, fv)) {
            error = "malformed array value in \"" + std::string(token) + "\"";
            return false;
        }
        entry.array.push_back(itemFloat ? fv : float(iv));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    entry.kind = Kind::Array;
    return true;
}

// A slot that is unset or holds an array gives the fallback.
int ParamDict::getInt(int key, int fallback) const
{
    if (key < 0 || key >= kMaxKeys)
        return fallback;
    const Entry& e = entries_[key];
    return e.kind == Kind::Int || e.kind == Kind::Float ? e.i : fallback;
}

float ParamDict::getFloat(int key, float fallback) const
{
    if (key < 0 || key >= kMaxKeys)
        return fallback;
    const Entry& e = entries_[key];
    return e.kind == Kind::Int || e.kind == Kind::Float ? e.f : fallback;
}

std::vector<float> ParamDict::getArray(int key, std::vector<float> fallback) const
{
    if (key < 0 || key >= kMaxKeys || entries_[key].kind != Kind::Array)
        return fallback;
    return entries_[key].array;
}

// True for arrays too, for which getInt and getFloat still return their fallback.
bool ParamDict::has(int key) const
{
    return key >= 0 && key < kMaxKeys && entries_[key].kind != Kind::None;
}

}  // namespace Kernova::nn
