#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The program's own command-line switches. Arguments are given as the process
// received them, the program path first.

// True when the offscreen colour rendering mode is asked for: "--render-colr"
// as the first argument followed by at least four more.
bool isRenderColrInvocation(const QStringList& args);

// True when the classification sheet export for the training tools is asked
// for: "--classification-sheets" as the first argument (the list file and
// the output folder follow; without them the mode fails with status 2).
bool isClassificationSheetsInvocation(const QStringList& args);

// True when the command-line help is asked for: "--help" or "-h" as any
// argument (trimmed, lower-cased), except in the two file modes above, whose
// arguments are file names and text.
bool isHelpInvocation(const QStringList& args);

// What `kernova --help` prints: every switch, the two file modes and the
// environment variables the program reads. `program` names the executable.
QString commandLineHelp(const QString& program);

struct ModeSwitches {
    bool liveMode = false;     // QML documents from disk instead of the resources
    bool startHidden = false;  // tray start: no splash, the workspace stays hidden
};

// First pass: each argument trimmed, lower-cased and compared whole. The last
// of --live/--dev/--qrc/--production wins; KERNOVA_LIVE (liveEnvSet) forces
// live mode. Only a development build may load QML from disk, so a release
// build never turns live mode on.
ModeSwitches readModeSwitches(const QStringList& args, bool liveEnvSet, bool developmentBuild);

// A --filter= value (trimmed and lower-cased here) as a catalogue view mode:
// a view name, else a decimal number, else 0.
int filterModeFromText(const QString& value);

struct ViewSwitches {
    std::optional<int> filterMode;
    std::optional<QString> searchQuery;
};

// Second pass: arguments as given (not trimmed); the prefixes "--filter=" and
// "--search=" are matched case-sensitively, and the last of each kind wins.
ViewSwitches readViewSwitches(const QStringList& args);

// The switches that open a view once the window is up, read from `args`
// (the program path first): each switch matched whole and case-sensitively;
// a switch that takes a value uses the next argument and is ignored when it
// is the last one; a number value is read from its leading digits (0 when it
// has none). The answer has one entry per view: "detail" {row, tab, family,
// weight, width}, "doctor" {tab}, "matcher" {step, image}, "compare" {mode},
// "settings" {tab}, each null when not asked for, and the flags
// "missingFonts" and "tagManager".
QVariantMap readStartupViewRequests(const QStringList& args);

// The command line as the views see it: App.commandLine (app/AppServices).
class CommandLineSwitches : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // readStartupViewRequests over `args`.
    Q_INVOKABLE QVariantMap startupViewRequests(const QStringList& args) const;
};

// The process arguments converted from the local 8-bit encoding.
QStringList argumentsFromLocal8Bit(int argc, char** argv);
