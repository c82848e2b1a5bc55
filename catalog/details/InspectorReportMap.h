#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace Kernova {

// "0X" and eight upper-case hexadecimal digits.
QString inspectorHex(uint32_t value);

// The technical report of the file laid out for the views; empty when the
// file cannot be read.
QVariantMap inspectorReportMap(const QString& path);

}  // namespace Kernova
