#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

QStringList argv(std::initializer_list<const char*> rest)
{
    QStringList out{QStringLiteral("/usr/bin/kernova")};
    for (const char* a : rest)
        out << QString::fromUtf8(a);
    return out;
}

}  // namespace

TEST(CommandLine, RenderModeNeedsFourArgumentsAfterTheSwitch)
{
    struct Case { const char* name; QStringList args; bool render; };
    const Case cases[] = {
        {"complete", argv({"--render-colr", "f.ttf", "o.png", "Abc", "72"}), true},
        {"with axes", argv({"--render-colr", "f.ttf", "o.png", "Abc", "72", "wght=700"}), true},
        {"one short", argv({"--render-colr", "f.ttf", "o.png", "Abc"}), false},
        {"not first", argv({"--live", "--render-colr", "f.ttf", "o.png", "Abc", "72"}), false},
        {"capitals", argv({"--RENDER-COLR", "f.ttf", "o.png", "Abc", "72"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRenderColrInvocation(c.args), c.render) << c.name;
}

TEST(CommandLine, ModeSwitches)
{
    struct Case {
        const char* name;
        QStringList args;
        bool liveEnv;
        bool development;
        bool live;
        bool hidden;
    };
    const Case cases[] = {
        {"none", argv({}), false, true, false, false},
        {"live", argv({"--live"}), false, true, true, false},
        {"dev in capitals with blanks", argv({"  --DEV "}), false, true, true, false},
        {"resource then live", argv({"--qrc", "--live"}), false, true, true, false},
        {"live then resource", argv({"--live", "--production"}), false, true, false, false},
        {"env forces live after qrc", argv({"--live", "--qrc"}), true, true, true, false},
        {"env alone", argv({}), true, true, true, false},
        {"release ignores --live", argv({"--live"}), false, false, false, false},
        {"release ignores the env", argv({}), true, false, false, false},
        {"tray", argv({"--tray"}), false, true, false, true},
        {"silent in capitals", argv({"--SILENT"}), false, true, false, true},
        {"every hidden switch", argv({"--startup", "--minimized", "--background"}), false, true, false, true},
        {"hidden switch with a value", argv({"--startup=1", "--tray=yes"}), false, true, false, false},
        {"hidden start in live mode", argv({"--live", "--startup"}), false, true, true, true},
    };
    for (const auto& c : cases) {
        const ModeSwitches m = readModeSwitches(c.args, c.liveEnv, c.development);
        EXPECT_EQ(m.liveMode, c.live) << c.name;
        EXPECT_EQ(m.startHidden, c.hidden) << c.name;
    }
}

TEST(CommandLine, FilterValues)
{
    struct Case { const char* value; int mode; };
    const Case cases[] = {
        {"color", 5}, {"COLOR", 5}, {"svg", 5}, {" var ", 6}, {"variable", 6}, {"active", 1},
        {"fav", 2},   {"google", 3}, {"adobe", 4}, {"sys", 9}, {"System", 9}, {"12", 12},
        {"7", 7},     {"favourites", 0}, {"", 0}, {"12abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterModeFromText(QString::fromUtf8(c.value)), c.mode) << c.value;
}

TEST(CommandLine, ViewSwitches)
{
    struct Case {
        const char* name;
        QStringList args;
        std::optional<int> filter;
        std::optional<QString> search;
    };
    const Case cases[] = {
        {"none", argv({"--live"}), std::nullopt, std::nullopt},
        {"colour and trimmed search", argv({"--filter=COLOR", "--search=  open sans "}), 5, QStringLiteral("open sans")},
        {"unknown word", argv({"--filter=bogus"}), 0, std::nullopt},
        {"number", argv({"--filter=12"}), 12, std::nullopt},
        {"last wins", argv({"--filter=var", "--filter=google", "--search=a", "--search=b"}), 3, QStringLiteral("b")},
        {"prefix in capitals is ignored", argv({"--FILTER=color", "--Search=x"}), std::nullopt, std::nullopt},
        {"blank before the prefix is not trimmed", argv({" --filter=color"}), std::nullopt, std::nullopt},
        {"empty search", argv({"--search="}), std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        const ViewSwitches v = readViewSwitches(c.args);
        EXPECT_EQ(v.filterMode, c.filter) << c.name;
        EXPECT_EQ(v.searchQuery, c.search) << c.name;
    }
}

// The view switches: numbers from their leading digits, a value switch that
// is the last argument ignored, each view null unless asked for.
TEST(CommandLine, StartupViewRequests)
{
    const auto read = [](std::initializer_list<const char*> args) {
        QStringList list{QStringLiteral("prog")};
        for (const char* a : args)
            list << QString::fromUtf8(a);
        return readStartupViewRequests(list);
    };
    const QVariantMap none = read({});
    for (const char* view : {"detail", "doctor", "matcher", "compare", "settings"})
        EXPECT_TRUE(none.value(QString::fromLatin1(view)).isNull()) << view;
    EXPECT_FALSE(none.value("missingFonts").toBool());

    struct Case {
        const char* name;
        QVariantMap request;
        const char* view;
        const char* key;
        QVariant expected;
    };
    const Case cases[] = {
        {"leading digits", read({"--detail-row", "12abc"}), "detail", "row", 12},
        {"no digits", read({"--settings-tab", "abc"}), "settings", "tab", 0},
        {"decimal weight", read({"--detail-weight", " 87.5px"}), "detail", "weight", 87.5},
        {"family kept as given", read({"--detail-family", "Inter Display"}), "detail", "family", "Inter Display"},
        {"doctor tab after doctor", read({"--doctor", "--doctor-tab", "2"}), "doctor", "tab", 2},
        {"plain doctor after its tab keeps the tab", read({"--doctor-tab", "2", "--doctor"}), "doctor", "tab", 2},
        {"matcher image", read({"--matcher-image", "/tmp/a.png"}), "matcher", "image", "/tmp/a.png"},
        {"compare mode", read({"--compare-mode", "grid"}), "compare", "mode", "grid"},
    };
    for (const Case& c : cases) {
        const QVariantMap view = c.request.value(QString::fromLatin1(c.view)).toMap();
        EXPECT_EQ(view.value(QString::fromLatin1(c.key)), c.expected) << c.name;
    }
    EXPECT_TRUE(read({"--settings-tab"}).value("settings").isNull()) << "a value switch that is last is ignored";
    EXPECT_TRUE(read({"--DETAIL"}).value("detail").isNull()) << "switches are matched exactly";
    EXPECT_TRUE(readStartupViewRequests({QStringLiteral("--doctor")}).value("doctor").isNull())
        << "the program path is not a switch";
    EXPECT_TRUE(read({"--missing-fonts"}).value("missingFonts").toBool());
    EXPECT_TRUE(read({"--tag-manager"}).value("tagManager").toBool());
}
