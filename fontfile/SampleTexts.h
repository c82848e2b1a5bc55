#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kernova {

// A short sample text written in the script named by `key` (a lower-case
// script name such as "arabic", or one of the four-letter codes such as
// "arab"); the Latin pangram for keys the table does not hold.
std::string sampleTextForScript(std::string_view key);

// Every distinct sample text of the table, in a fixed order.
std::vector<std::string_view> allSampleTexts();

}  // namespace Kernova
