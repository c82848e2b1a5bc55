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

// The stock sample lines the views offer as presets, each written once here.
inline constexpr std::string_view kQuickBrownFoxText = "The quick brown fox jumps over the lazy dog.";
inline constexpr std::string_view kPackMyBoxText = "Pack my box with five dozen liquor jugs.";
inline constexpr std::string_view kVexinglyQuickText = "How vexingly quick daft zebras jump!";
inline constexpr std::string_view kJackdawsText = "Jackdaws love my big sphinx of quartz.";
inline constexpr std::string_view kAlmostBeforeText = "Almost before we knew it, we had left the ground.";
// The line below the header menu's separator: figures and capitals.
inline constexpr std::string_view kFiguresAndCapitalsText = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Whether `text` holds one of the stock pangrams (letter case ignored): a
// text of the program's own rather than one the user wrote. Symbol fonts
// show their own sample instead of such a text.
bool containsStockPangram(std::string_view text);

// A preset and the label of its menu item (the text itself unless shortened).
struct SamplePreset {
    std::string_view text;
    std::string_view label;
};

// The header's "Pangram Presets" menu, above its separator.
std::vector<std::string_view> headerSamplePresets();
// The print studio's "Quick Pangrams" menu.
std::vector<std::string_view> printSamplePresets();
// The compare studio's eight presets, by index.
std::vector<SamplePreset> compareSamplePresets();

}  // namespace Kernova
