#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kernova::nn {

// The "k=v" settings of one layer line. A key 0..31 holds one number (an
// integer, or a float when its text has "." or "e"); the key -233xx holds the
// array of key xx, written "-233xx=n,v1,...,vn".
class ParamDict {
public:
    static constexpr int kMaxKeys = 32;

    // Reads one "k=v" token; false with `error` set when it is malformed, the
    // key is out of range, a number does not fit, or a float is not finite.
    bool parseToken(std::string_view token, std::string& error);

    int getInt(int key, int fallback) const;
    float getFloat(int key, float fallback) const;
    // The array of key `key`, or `fallback` when it is not set.
    std::vector<float> getArray(int key, std::vector<float> fallback = {}) const;
    bool has(int key) const;

private:
    enum class Kind { None, Int, Float, Array };
    struct Entry {
        Kind kind = Kind::None;
        int i = 0;
        float f = 0.0f;
        std::vector<float> array;
    };
    Entry entries_[kMaxKeys];
};

// One number of a param line: an integer, or a float when the text has "."
// or "e"/"E". False for anything else, for an integer outside 32 bits and
// for a float that is not finite.
bool parseParamNumber(std::string_view text, bool& isFloat, int& i, float& f);

}  // namespace Kernova::nn
