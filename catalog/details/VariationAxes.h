#pragma once

// Variation axes of a font file, and the built-in list of variable Google
// Fonts families for families without a file.

#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <mutex>

namespace Kernova {

// One map per axis in the file's order (tag, name, min, max, default, value);
// empty when the file cannot be read or has no axes.
QVariantList variableAxesFromFile(const QString& path);

class BuiltInVariableAxes {
public:
    explicit BuiltInVariableAxes(QString source);

    // The axes listed for the family (trimmed, lower-cased as the key); empty when unknown.
    QVariantList axesFor(const QString& family);

    // The program's resource, or the data file beside the program.
    static BuiltInVariableAxes& instance();

private:
    std::mutex m_mutex;
    QString m_source;
    bool m_loaded = false;
    QJsonObject m_families;
};

}  // namespace Kernova
