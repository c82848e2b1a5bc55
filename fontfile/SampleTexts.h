#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kernova {

// The pangram every specimen shows when nobody asked for other text, and the
// sample of Latin fonts.
inline constexpr std::string_view kDefaultSampleText = "Sphinx of black quartz, judge my vow.";

// A short sample text written in the script named by `key` (a lower-case
// script name such as "arabic", or one of the four-letter codes such as
// "arab"); the Latin pangram for keys the table does not hold.
std::string sampleTextForScript(std::string_view key);

// Every distinct sample text of the table, in a fixed order.
std::vector<std::string_view> allSampleTexts();

}  // namespace Kernova
