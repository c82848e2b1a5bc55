// What a connector plug-in can send the controller, over hostile bytes: the
// message reader, the missing-font report reader, and the resolver run on the
// report's fonts against a small fixed library.
#include "connectors/ConnectorMessages.h"
#include "connectors/MissingFontResolver.h"
#include "connectors/MissingFontsReport.h"
#include "connectors/PeerText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace Kernova::Connectors;

namespace {

// Every answer depends only on the arguments, so an input takes the same route on each run and a
// crash can be replayed.
MissingFontResolverServices fixedLibrary()
{
    MissingFontResolverServices s;
    s.findFontsByName = [](const std::string& family, const std::string& postscript, int) {
        // The first match echoes the requested names, and its path length, 9 plus up to 8 bytes of
        // family, steers the length tests below. Family "Arial" gives "/lib/Arial.otf", 14 bytes:
        // it exists, is not active and activates. A one-byte family gives 10 bytes, which exists
        // but is refused.
        return std::vector<Kernova::FontNameMatch>{
            {"/lib/" + family.substr(0, 8) + ".otf", family, postscript, "Bold", family + " Bold"},
            {"/lib/Quicksand-Bold.otf", "Quicksand Pro", "QuicksandPro-Bold", "Bold", "Quicksand Pro Bold"},
            {"C:\\Windows\\Fonts\\arial.ttf", "Arial", "ArialMT", "", ""}};
    };
    s.isSystemFontName = [](const std::string& name) { return name == "Arial"; };
    s.isAlreadyAvailable = [](const std::string&, const std::string&, const std::string&) { return false; };
    s.fileExists = [](const std::string& path) { return path.size() % 2 == 0; };
    s.isFontActive = [](const std::string& path) { return path.size() % 3 == 0; };
    // The error text is set on success too, so only the return value tells the two outcomes apart.
    s.activate = [](const std::string& path, const std::string&, std::string& error) {
        error = "refused";
        return path.size() % 5 != 0;
    };
    s.adobeSessionCopy = [](const std::string& path) { return path + ".copy"; };
    s.isAutoActivateEnabled = [](const std::string& type) { return type != "ps"; };
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The same bytes go to both readers; the client read here later helps name the host, even if
    // the message had a problem.
    const ConnectorMessage message = parseConnectorMessage(input);
    (void)escapePeerText(message.host + message.client + message.error + message.problem);

    const ParsedMissingFontsReport parsed = parseMissingFontsReport(input);
    if (parsed.verdict != ReportVerdict::Accepted)
        return 0;
    const std::string host = missingHostDisplayName(reportHostName(parsed.report, message.client, {}), "");
    (void)missingFontsSignature(host, parsed.report);
    (void)appTypeOfHostTag(host);
    // Built once and shared by later inputs, which is harmless to replay because the callbacks
    // capture nothing.
    static const MissingFontResolverServices services = fixedLibrary();
    // The parity of the input size sets the flag, so both settings get exercised.
    const MissingFontResolution resolution = resolveMissingFonts(parsed.report.fonts, host, size % 2 == 0, services);
    (void)rebindMissingFontsBody(resolution.rebind);
    // Bodies are built for every reported font, whatever the resolver decided.
    for (const MissingFontEntry& font : parsed.report.fonts)
        (void)applyFontBody({host, font.postscriptName, font.familyName, font.styleName, font.postscriptName});
    return 0;
}
