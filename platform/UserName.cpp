/*
 * Finds the first name of the user running the program in the password database; a failed lookup
 * or an unusable entry gives an empty string.
 */
#include "platform/UserName.h"

#include <QStringList>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Kernova::Platform {

QString firstNameFromPasswordEntry(const QString& gecos, const QString& loginName)
{
    // "Jane   Doe,Room 4" becomes "Jane Doe" here, and "Jane" is returned below.
    const QString fullName = gecos.section(QLatin1Char(','), 0, 0).simplified();
    if (fullName.isEmpty() || fullName.compare(loginName.trimmed(), Qt::CaseInsensitive) == 0)
        return {};
    return fullName.section(QLatin1Char(' '), 0, 0);
}

QString userFirstName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    // The strings of `entry` point into `buffer`, which must live until they are converted.
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return firstNameFromPasswordEntry(QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : ""),
                                      QString::fromLocal8Bit(found->pw_name ? found->pw_name : ""));
}

}  // namespace Kernova::Platform
