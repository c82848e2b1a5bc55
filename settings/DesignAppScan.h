#pragma once

#include <QString>
#include <array>
#include <optional>

// Which design applications run, from the process list. Such programs run
// here under Wine, so a process is recognised by the base name of its first
// command-line argument (Windows or Unix separators), ignoring case; the
// kernel's own short name is cut at 15 characters and cannot be used.
namespace Kernova::Settings {

// Illustrator, Photoshop, InDesign, After Effects, Affinity, Figma.
using DesignApps = std::array<bool, 6>;

// The base name of argv[0] as written in /proc/<pid>/cmdline bytes.
QString commandBaseName(const QByteArray& cmdline);

// Which of the six applications the executable base name stands for.
DesignApps designAppsOf(const QString& baseName);

// Scans `procRoot` (normally "/proc"); nothing when it cannot be listed.
std::optional<DesignApps> scanDesignApps(const QString& procRoot = QStringLiteral("/proc"));

}  // namespace Kernova::Settings
