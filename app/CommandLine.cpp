#include "app/CommandLine.h"

namespace {

bool isOneOf(const QString& s, std::initializer_list<const char*> words)
{
    for (const char* w : words) {
        if (s == QLatin1String(w))
            return true;
    }
    return false;
}

}  // namespace

bool isRenderColrInvocation(const QStringList& args)
{
    return args.size() >= 6 && args.at(1) == QLatin1String("--render-colr");
}

bool isClassificationSheetsInvocation(const QStringList& args)
{
    return args.size() >= 2 && args.at(1) == QLatin1String("--classification-sheets");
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
    if (liveEnvSet)
        m.liveMode = true;
    if (!developmentBuild)
        m.liveMode = false;
    return m;
}

int filterModeFromText(const QString& value)
{
    const QString v = value.trimmed().toLower();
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
    const int n = v.toInt(&ok, 10);
    return ok ? n : 0;
}

ViewSwitches readViewSwitches(const QStringList& args)
{
    static const QString kFilter = QStringLiteral("--filter=");
    static const QString kSearch = QStringLiteral("--search=");
    ViewSwitches v;
    for (qsizetype i = 1; i < args.size(); ++i) {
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
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}
