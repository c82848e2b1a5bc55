#pragma once

#include <QString>

namespace Kernova::Platform {

// The first word of a password entry's full name (the GECOS field up to its
// first comma), or empty when the field is empty or only repeats the login
// name. The views then fall back to the account e-mail and "Creator".
QString firstNameFromPasswordEntry(const QString& gecos, const QString& loginName);

// The same for the user running the program.
QString userFirstName();

}  // namespace Kernova::Platform
