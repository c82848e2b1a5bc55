// Checks every use of a controller in the views against the controller's own
// class, before anything runs: the views reach the controllers through
// context properties, which the QML tooling of this Qt cannot type, so a
// misspelt or removed member would otherwise show only when its line runs.
//
// A use is `name.member` where `name` is a context property the shell sets
// (or a property of the same file bound straight to one, such as
// `property var catalog: catalogModel`), and a signal handler
// `function onSomething(...)` in a `Connections` block whose target is one.
// Each member must be a property, method or signal of the class. The run
// fails naming every file, line and member that is not, apart from the few
// listed in kNotYetInTheController (the views already use them; their
// controllers do not have them yet), which the run names on every pass.
#include "app/CommandLine.h"
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "connectors/HostConnectorController.h"
#include "doctor/FontDoctorController.h"
#include "matcher/FontMatcherController.h"
#include "print/FontCompareController.h"
#include "print/SpecimenPrintController.h"
#include "settings/FontSettingsController.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QMetaMethod>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>

namespace {

// The context properties the shell gives every engine, by their classes.
const QMap<QString, const QMetaObject*>& contextProperties()
{
    static const QMap<QString, const QMetaObject*> map = {
        {QStringLiteral("catalogModel"), &FontCatalogModel::staticMetaObject},
        {QStringLiteral("settingsCtrl"), &FontSettingsController::staticMetaObject},
        {QStringLiteral("hostConnectorCtrl"), &HostConnectorController::staticMetaObject},
        {QStringLiteral("matcherCtrl"), &FontMatcherController::staticMetaObject},
        {QStringLiteral("compareCtrl"), &FontCompareController::staticMetaObject},
        {QStringLiteral("doctorCtrl"), &FontDoctorController::staticMetaObject},
        {QStringLiteral("printCtrl"), &Kernova::SpecimenPrintController::staticMetaObject},
        {QStringLiteral("fontLicenseStore"), &FontLicenseStore::staticMetaObject},
        {QStringLiteral("Theme"), &Theme::staticMetaObject},
        {QStringLiteral("commandLine"), &CommandLineSwitches::staticMetaObject},
        {QStringLiteral("specimenRules"), &SpecimenRulesForViews::staticMetaObject},
    };
    return map;
}

// Members the views use that their controllers do not have yet, each with
// the view behaviour that waits for it. Remove an entry when its member lands.
struct PendingMember {
    const char* className;
    const char* member;
    const char* waiting;
};
// None today: every member the views use exists.
constexpr std::array<PendingMember, 0> kNotYetInTheController{};

bool isPending(const QMetaObject* meta, const QString& member)
{
    for (const PendingMember& p : kNotYetInTheController) {
        if (qstrcmp(meta->className(), p.className) == 0 && member == QLatin1String(p.member))
            return true;
    }
    return false;
}

bool hasMember(const QMetaObject* meta, const QString& member)
{
    const QByteArray name = member.toUtf8();
    if (meta->indexOfProperty(name.constData()) >= 0)
        return true;
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == name)
            return true;
    }
    // What every object offers in QML.
    static const QSet<QString> everyObject = {QStringLiteral("toString"), QStringLiteral("destroy")};
    return everyObject.contains(member);
}

// A signal handler's signal: "onFooChanged" -> "fooChanged".
QString signalOfHandler(const QString& handler)
{
    QString s = handler.mid(2);
    if (!s.isEmpty())
        s[0] = s[0].toLower();
    return s;
}

// The text of a line without its trailing // comment (outside strings,
// roughly: a "//" after a quote-free prefix).
QString withoutComment(const QString& line)
{
    bool inString = false;
    QChar quote;
    for (int i = 0; i + 1 < line.size(); ++i) {
        const QChar c = line[i];
        if (inString) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                inString = false;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            inString = true;
            quote = c;
        } else if (c == QLatin1Char('/') && line[i + 1] == QLatin1Char('/')) {
            return line.left(i);
        }
    }
    return line;
}

int checkFile(const QString& path, const QString& shownPath, QStringList& problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << shownPath + QStringLiteral(": cannot be read");
        return 0;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    // Names bound straight to a controller in this file.
    QMap<QString, const QMetaObject*> names = contextProperties();
    static const QRegularExpression alias(QStringLiteral(R"(property\s+var\s+(\w+)\s*:\s*(\w+)\s*$)"));
    for (const QString& raw : lines) {
        const QRegularExpressionMatch m = alias.match(withoutComment(raw).trimmed());
        if (m.hasMatch() && contextProperties().contains(m.captured(2)))
            names.insert(m.captured(1), contextProperties().value(m.captured(2)));
    }

    static const QRegularExpression use(QStringLiteral(R"((?<![\w.])(\w+)\.(\w+))"));
    static const QRegularExpression connectionsTarget(QStringLiteral(R"(^\s*target:\s*(\w+)\s*$)"));
    static const QRegularExpression handler(QStringLiteral(R"(^\s*function\s+(on[A-Z]\w*)\s*\()"));
    int uses = 0;
    const QMetaObject* connectionsClass = nullptr;
    int connectionsDepth = -1;
    int depth = 0;
    bool inConnections = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = withoutComment(lines[i]);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("Connections {"))) {
            inConnections = true;
            connectionsDepth = depth;
            connectionsClass = nullptr;
        }
        if (inConnections) {
            const QRegularExpressionMatch t = connectionsTarget.match(line);
            if (t.hasMatch())
                connectionsClass = names.value(t.captured(1), nullptr);
            const QRegularExpressionMatch h = handler.match(line);
            if (h.hasMatch() && connectionsClass && depth == connectionsDepth + 1) {
                ++uses;
                const QString signal = signalOfHandler(h.captured(1));
                if (!hasMember(connectionsClass, signal))
                    problems << QStringLiteral("%1:%2: %3 has no signal \"%4\"")
                                    .arg(shownPath).arg(i + 1).arg(QString::fromLatin1(connectionsClass->className()), signal);
            }
        }
        QRegularExpressionMatchIterator it = use.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QMetaObject* meta = names.value(m.captured(1), nullptr);
            if (!meta)
                continue;
            ++uses;
            if (!hasMember(meta, m.captured(2)) && !isPending(meta, m.captured(2)))
                problems << QStringLiteral("%1:%2: %3 has no member \"%4\" (used as %5.%4)")
                                .arg(shownPath).arg(i + 1)
                                .arg(QString::fromLatin1(meta->className()), m.captured(2), m.captured(1));
        }
        depth += int(line.count(QLatin1Char('{'))) - int(line.count(QLatin1Char('}')));
        if (inConnections && depth <= connectionsDepth)
            inConnections = false;
    }
    return uses;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <QML folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    QStringList problems;
    int files = 0;
    int uses = 0;
    QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        uses += checkFile(path, path.mid(root.size() + 1), problems);
    }
    if (files == 0 || uses == 0) {
        std::fprintf(stderr, "FAIL: no view files or no controller uses under %s\n", qPrintable(root));
        return 1;
    }
    if (!problems.isEmpty()) {
        std::fprintf(stderr, "FAIL: %lld use(s) of a member the controller does not have:\n",
                     static_cast<long long>(problems.size()));
        for (const QString& p : std::as_const(problems))
            std::fprintf(stderr, "  %s\n", qPrintable(p));
        return 1;
    }
    std::printf("%d controller uses in %d files, all members known\n", uses, files);
    for (const PendingMember& p : kNotYetInTheController)
        std::printf("not yet in the controller: %s.%s, for %s\n", p.className, p.member, p.waiting);
    return 0;
}
