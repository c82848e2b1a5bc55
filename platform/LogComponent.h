#pragma once

// The component a log line comes from, named after the folder of the source
// file that wrote it, and the logging category of each component
// ("kernova.activation", "kernova.db", ...). The categories let a user turn
// one component's lines on or off with Qt's logging rules, for example
// QT_LOGGING_RULES="kernova.activation.debug=true".

#include <string_view>

class QLoggingCategory;

namespace Kernova::Platform {

// The component of a source file: the folder nearest the file whose name is
// a component ("catalog/activation/X.cpp" is "activation"); "app" when no
// folder of the path is one.
std::string_view logComponentOfSource(std::string_view sourceFile);

// The category of a component; the "app" category for an unknown name.
const QLoggingCategory& logCategory(std::string_view component);

}  // namespace Kernova::Platform
