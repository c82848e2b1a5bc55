#pragma once

#include <QString>
#include <string>
#include <string_view>

// Texts that come from connector plug-ins (host names, document titles, font
// names, error texts) on their way into the log and onto the screen: control
// characters are written as escapes, so a peer cannot start a line of its own.
namespace Kernova::Connectors {

// "\n", "\r", "\t" and "\\" as such, other bytes below 0x20 and 0x7f as
// "\xNN"; everything else unchanged.
std::string escapePeerText(std::string_view text);
QString escapePeerText(const QString& text);

// At most `maxBytes` bytes, cut before a UTF-8 sequence that would not fit.
std::string truncateUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace Kernova::Connectors
