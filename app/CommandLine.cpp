/*
 * Turns the process arguments into start-up decisions in independent passes over the same list:
 * the file modes and help, the start mode, the opening filter and search, and the views to open
 * later. The passes share no state, and each skips the arguments it does not know without
 * reporting them. They differ in how they match: the help and mode passes trim and lower-case an
 * argument, while the view passes compare it as given. Index 0 holds the program path, so scanning
 * starts at 1.
 */
#include "app/CommandLine.h"

#include <QRegularExpression>

namespace {

// The comparison is exact and case-sensitive, so callers that want to ignore case lower-case the
// text first and list lower-case words.
bool isOneOf(const QString& s, std::initializer_list<const char*> words)
{
    for (const char* w : words) {
        if (s == QLatin1String(w))
            return true;
    }
    return false;
}

// The leading whole number of `text` (after spaces), else 0.
int leadingInt(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    // Text after the digits is ignored, so "12abc" gives 12. A number too large for int makes
    // toInt return 0, the same answer as for no number.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The leading decimal number of `text` (after spaces), else 0.
double leadingNumber(const QString& text)
{
    // The exponent counts only when it has digits: "1e3" gives 1000, while "75e" gives 75. Forms
    // such as "12." and ".5" match too.
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

}  // namespace

bool isRenderColrInvocation(const QStringList& args)
{
    // Six entries are the program path, the switch, and the font, output, text and height; the
    // axes may follow as a seventh. The size test must come first, because at(1) needs a second
    // entry.
    return args.size() >= 6 && args.at(1) == QLatin1String("--render-colr");
}

bool isClassificationSheetsInvocation(const QStringList& args)
{
    return args.size() >= 2 && args.at(1) == QLatin1String("--classification-sheets");
}

bool isHelpInvocation(const QStringList& args)
{
    // The file modes are ruled out first because their arguments are free text: drawing the text
    // "-h" with --render-colr must not print the help instead.
    if (isRenderColrInvocation(args) || isClassificationSheetsInvocation(args))
        return false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (isOneOf(args.at(i).trimmed().toLower(), {"--help", "-h"}))
            return true;
    }
    return false;
}

QString commandLineHelp(const QString& program)
{
    // This text is kept by hand, apart from the word lists in the readers, so a switch added to or
    // removed from a reader must be changed here as well. The one placeholder, %1, takes the
    // program name.
    return QStringLiteral(
               "Usage: %1 [switches]\n"
               "Kernova, a font manager. A second start asks the running instance to show its window.\n"
               "\n"
               "Start:\n"
               "  -h, --help                 print this help and exit\n"
               "  --startup, --tray, --minimized, --background, --silent\n"
               "                             start hidden in the tray, without the splash window\n"
               "  --live, --dev              load the interface from the QML files on disk (development builds)\n"
               "  --qrc, --production        load the interface built into the program (the default)\n"
               "\n"
               "The view the workspace opens on:\n"
               "  --filter=VIEW              active, fav, google, adobe, color (svg), var (variable), sys (system),\n"
               "                             or a view number\n"
               "  --search=TEXT              search for TEXT\n"
               "\n"
               "Views opened once the window is up:\n"
               "  --detail                   the family detail view\n"
               "  --detail-tab N             the detail view on tab N\n"
               "  --detail-row N             the detail view for row N\n"
               "  --detail-family NAME       the detail view for the first row of family NAME\n"
               "  --detail-weight X          the detail view with the weight axis at X\n"
               "  --detail-width X           the detail view with the width axis at X\n"
               "  --doctor                   the font doctor\n"
               "  --doctor-tab N             the font doctor on tab N\n"
               "  --matcher                  the font matcher\n"
               "  --matcher-step N           the font matcher at step N\n"
               "  --matcher-image PATH       the font matcher with the image PATH loaded\n"
               "  --compare                  the compare studio\n"
               "  --compare-mode MODE        the compare studio in layout MODE\n"
               "  --settings                 the settings\n"
               "  --settings-tab N           the settings on tab N\n"
               "  --missing-fonts            the missing fonts of the connected design application\n"
               "  --tag-manager              the tag manager\n"
               "\n"
               "File modes (no window; each must be the first argument):\n"
               "  --render-colr FONT OUT.png TEXT HEIGHT [AXES]\n"
               "                             draw TEXT in colour with FONT, HEIGHT pixels high, into OUT.png;\n"
               "                             AXES as \"wght=700,wdth=80\"\n"
               "  --classification-sheets LIST OUT-FOLDER\n"
               "                             draw the classifier's sample sheets of the fonts in LIST\n"
               "\n"
               "Environment:\n"
               "  KERNOVA_LIVE               set: as --live, whatever the switches say (development builds)\n"
               "  KERNOVA_DEBUG              1, true or debug: debug lines in the log\n"
               "  KERNOVA_UPDATE_URL         the address update information is read from\n"
               "  KERNOVA_BACKGROUND_TIME_SCALE\n"
               "                             0.001 to 1: shortens the background jobs' idle waits and pauses\n"
               "\n"
               "The program needs a display (X11 or Wayland). Logs: $XDG_STATE_HOME/Kernova/.\n")
        .arg(program);
}

ModeSwitches readModeSwitches(const QStringList& args, bool liveEnvSet, bool developmentBuild)
{
    ModeSwitches m;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args.at(i).trimmed().toLower();
        if (isOneOf(a, {"--live", "--dev"}))
            m.liveMode = true;
        else if (isOneOf(a, {"--qrc", "--production"}))
            m.liveMode = false;
        else if (isOneOf(a, {"--startup", "--tray", "--minimized", "--background", "--silent"}))
            m.startHidden = true;
    }
    // The order of these two overrides matters. The environment is applied after the switches, so
    // it beats --qrc, and the build test comes last, so it beats both. With --qrc and the variable
    // set, a development build ends up live and a release build does not.
    if (liveEnvSet)
        m.liveMode = true;
    if (!developmentBuild)
        m.liveMode = false;
    return m;
}

int filterModeFromText(const QString& value)
{
    const QString v = value.trimmed().toLower();
    // The numbers returned here are the catalogue's view modes, so they must stay in step with it.
    // Modes 7 and 8 have no name in this function and are reached by giving the number.
    if (isOneOf(v, {"color", "svg"}))
        return 5;
    if (isOneOf(v, {"var", "variable"}))
        return 6;
    if (v == QLatin1String("active"))
        return 1;
    if (v == QLatin1String("fav"))
        return 2;
    if (v == QLatin1String("google"))
        return 3;
    if (v == QLatin1String("adobe"))
        return 4;
    if (isOneOf(v, {"sys", "system"}))
        return 9;
    bool ok = false;
    // The whole text must be a decimal number: "12" gives 12, while "5x" and an empty value give
    // 0. The range is not checked, so a negative or unknown mode is passed on to the caller.
    const int n = v.toInt(&ok, 10);
    return ok ? n : 0;
}

ViewSwitches readViewSwitches(const QStringList& args)
{
    static const QString kFilter = QStringLiteral("--filter=");
    static const QString kSearch = QStringLiteral("--search=");
    ViewSwitches v;
    for (qsizetype i = 1; i < args.size(); ++i) {
        // A switch that is present but empty still sets its field: "--filter=" stores 0 and
        // "--search=" stores an empty string. Both differ from the unset optional that means the
        // switch was not given.
        const QString& a = args.at(i);
        if (a.startsWith(kFilter, Qt::CaseSensitive))
            v.filterMode = filterModeFromText(a.mid(kFilter.size()));
        else if (a.startsWith(kSearch, Qt::CaseSensitive))
            v.searchQuery = a.mid(kSearch.size()).trimmed();
    }
    return v;
}

QStringList argumentsFromLocal8Bit(int argc, char** argv)
{
    QStringList out;
    out.reserve(argc);
    // The program path is kept at index 0, which the readers rely on when they start at 1.
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

QVariantMap readStartupViewRequests(const QStringList& args)
{
    std::optional<QVariantMap> detail;
    std::optional<QVariantMap> doctor;
    std::optional<QVariantMap> matcher;
    std::optional<QVariantMap> compare;
    std::optional<QVariantMap> settings;
    bool missingFonts = false;
    bool tagManager = false;
    // The first detail switch creates the map with its defaults and later ones change the same
    // map, so they add up: "--detail-tab 2 --detail-row 5" gives tab 2 and row 5. The default of
    // -1 for row and tab keeps "not given" distinct from an explicit 0.
    const auto detailRequest = [&]() -> QVariantMap& {
        if (!detail)
            detail = QVariantMap{{QStringLiteral("row"), -1}, {QStringLiteral("tab"), -1},
                                 {QStringLiteral("family"), QString()}, {QStringLiteral("weight"), 0.0},
                                 {QStringLiteral("width"), 0.0}};
        return *detail;
    };
    const auto matcherRequest = [&]() -> QVariantMap& {
        if (!matcher)
            matcher = QVariantMap{{QStringLiteral("step"), 0}, {QStringLiteral("image"), QString()}};
        return *matcher;
    };
    // A new switch that takes a value must be listed here as well as in the chain below; otherwise
    // its value stays empty and the next argument is read as a switch of its own.
    static const QStringList withValue = {
        QStringLiteral("--detail-tab"), QStringLiteral("--detail-row"), QStringLiteral("--detail-family"),
        QStringLiteral("--detail-weight"), QStringLiteral("--detail-width"), QStringLiteral("--doctor-tab"),
        QStringLiteral("--matcher-step"), QStringLiteral("--matcher-image"), QStringLiteral("--compare-mode"),
        QStringLiteral("--settings-tab")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString value;
        if (withValue.contains(a)) {
            if (i + 1 >= args.size())
                continue;
            // The next argument is consumed whatever it looks like. In "--detail-tab --doctor" the
            // tab value becomes "--doctor", which reads as 0, and the doctor view is not asked
            // for.
            value = args.at(++i);
        }
        // The plain --doctor, --compare and --settings switches take effect only while their
        // request is unset, so "--doctor-tab 2 --doctor" keeps tab 2. The forms with a value
        // replace the whole map, so the last one wins.
        if (a == QLatin1String("--detail"))
            detailRequest();
        else if (a == QLatin1String("--detail-tab"))
            detailRequest()[QStringLiteral("tab")] = leadingInt(value);
        else if (a == QLatin1String("--detail-row"))
            detailRequest()[QStringLiteral("row")] = leadingInt(value);
        else if (a == QLatin1String("--detail-family"))
            detailRequest()[QStringLiteral("family")] = value;
        else if (a == QLatin1String("--detail-weight"))
            detailRequest()[QStringLiteral("weight")] = leadingNumber(value);
        else if (a == QLatin1String("--detail-width"))
            detailRequest()[QStringLiteral("width")] = leadingNumber(value);
        else if (a == QLatin1String("--doctor") && !doctor)
            doctor = QVariantMap{{QStringLiteral("tab"), 0}};
        else if (a == QLatin1String("--doctor-tab"))
            doctor = QVariantMap{{QStringLiteral("tab"), leadingInt(value)}};
        else if (a == QLatin1String("--matcher"))
            matcherRequest();
        else if (a == QLatin1String("--matcher-step"))
            matcherRequest()[QStringLiteral("step")] = leadingInt(value);
        else if (a == QLatin1String("--matcher-image"))
            matcherRequest()[QStringLiteral("image")] = value;
        else if (a == QLatin1String("--compare") && !compare)
            compare = QVariantMap{{QStringLiteral("mode"), QString()}};
        else if (a == QLatin1String("--compare-mode"))
            compare = QVariantMap{{QStringLiteral("mode"), value}};
        else if (a == QLatin1String("--settings") && !settings)
            settings = QVariantMap{{QStringLiteral("tab"), 0}};
        else if (a == QLatin1String("--settings-tab"))
            settings = QVariantMap{{QStringLiteral("tab"), leadingInt(value)}};
        else if (a == QLatin1String("--missing-fonts"))
            missingFonts = true;
        else if (a == QLatin1String("--tag-manager"))
            tagManager = true;
    }
    // An absent request is null to the views.
    const auto orNull = [](const std::optional<QVariantMap>& m) {
        // QML sees an invalid QVariant as undefined, so a null pointer is wrapped to give the
        // views a real null.
        return m ? QVariant(*m) : QVariant::fromValue(nullptr);
    };
    return {{QStringLiteral("detail"), orNull(detail)},   {QStringLiteral("doctor"), orNull(doctor)},
            {QStringLiteral("matcher"), orNull(matcher)}, {QStringLiteral("compare"), orNull(compare)},
            {QStringLiteral("settings"), orNull(settings)}, {QStringLiteral("missingFonts"), missingFonts},
            {QStringLiteral("tagManager"), tagManager}};
}

QVariantMap CommandLineSwitches::startupViewRequests(const QStringList& args) const
{
    // The object stores no command line of its own: the caller passes the list, which must still
    // start with the program path.
    return readStartupViewRequests(args);
}
