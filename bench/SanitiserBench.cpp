// The SVG document sanitiser on hostile and ordinary documents of the size
// limit (4 MiB), against a bare QXmlStreamReader pass over the same text.
//
//   bench_sanitiser [--json]
//
// Cases: repeated "<image " and "<script>" with no closing tag (the inputs
// that made the earlier regular-expression sanitiser quadratic), deeply
// nested groups, one element with a great many attributes, character
// references, and an ordinary glyph document repeated to the limit.
#include "render/SvgGlyphDocuments.h"

#include <QString>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

using Clock = std::chrono::steady_clock;

namespace {

bool g_json = false;

double timeMs(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString repeatedTo(const QString& head, const QString& unit, const QString& tail)
{
    QString out = head;
    const qsizetype room = Kernova::kMaxSvgDocumentLength - head.size() - tail.size();
    out.reserve(Kernova::kMaxSvgDocumentLength);
    while (out.size() + unit.size() <= head.size() + room)
        out += unit;
    return out + tail;
}

void report(const char* name, double ms, double floorMs, qsizetype bytes)
{
    const double ratio = floorMs > 0 ? ms / floorMs : 0.0;
    if (g_json)
        std::printf("{\"bench\":\"sanitiser\",\"name\":\"%s\",\"ms\":%.2f,\"floor_ms\":%.2f,\"ratio\":%.2f,"
                    "\"chars\":%lld}\n",
                    name, ms, floorMs, ratio, (long long)bytes);
    else
        std::printf("%-28s %9.2f ms   reader alone %8.2f ms   ratio %5.2f   (%lld chars)\n", name, ms, floorMs,
                    ratio, (long long)bytes);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0)
            g_json = true;
    const QString open = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">");
    const QString close = QStringLiteral("</svg>");
    struct Case {
        const char* name;
        QString document;
    };
    const Case cases[] = {
        {"unclosed <image", repeatedTo(open, QStringLiteral("<image "), close)},
        {"unclosed <script>", repeatedTo(open, QStringLiteral("<script>"), close)},
        {"unclosed <image in text", repeatedTo(open + QStringLiteral("<g>"), QStringLiteral("x <image y "),
                                               QStringLiteral("</g>") + close)},
        {"nested groups", repeatedTo(open, QStringLiteral("<g>"), close)},
        {"many attributes", [&] {
             QString tag = open + QStringLiteral("<g");
             for (int i = 0; tag.size() < Kernova::kMaxSvgDocumentLength - 64; ++i)
                 tag += QStringLiteral(" a%1=\"\"").arg(i);
             return tag + QStringLiteral("/>") + close;
         }()},
        {"many entity references", repeatedTo(open + QStringLiteral("<text>"), QStringLiteral("&amp;&#x41;"),
                                              QStringLiteral("</text>") + close)},
        {"ordinary glyphs", repeatedTo(open, QStringLiteral("<g id=\"glyph7\"><path fill=\"url(#a)\" "
                                                            "d=\"M0 0L500 0L500 700Z\"/></g>"),
                                       close)},
    };
    for (const Case& c : cases) {
        qsizetype kept = 0;
        const double ms = timeMs([&] { kept = Kernova::sanitizeSvgDocument(c.document).size(); });
        // The reader alone on a tag of a great many attributes is itself
        // quadratic (it compares each with every earlier one): its floor is
        // taken on the first 64 KiB only and scaled up.
        const bool sampled = std::strcmp(c.name, "many attributes") == 0;
        const QString floorDocument = sampled ? c.document.left(64 * 1024) + QStringLiteral("/>") + close : c.document;
        double floorMs = timeMs([&] {
            QXmlStreamReader reader(floorDocument);
            while (!reader.atEnd())
                reader.readNext();
        });
        if (sampled)
            floorMs *= double(c.document.size()) / double(floorDocument.size());
        report(c.name, ms, floorMs, c.document.size());
        (void)kept;
    }
    return 0;
}
