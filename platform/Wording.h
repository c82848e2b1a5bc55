#pragma once

#include <QString>

namespace Kernova::Platform {

// A count with its noun, as every text the user reads gives one: "1 font",
// "0 fonts", "1,585 fonts" (digits grouped as the user's locale groups
// them). `many` defaults to `one` with an "s". The views ask for it through
// Theme.counted().
QString counted(qint64 count, const QString& one, const QString& many = {});

// The noun alone, singular for exactly one.
QString nounFor(qint64 count, const QString& one, const QString& many = {});

}  // namespace Kernova::Platform
