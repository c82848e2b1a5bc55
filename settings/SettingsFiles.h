#pragma once

#include <QByteArray>
#include <QString>

// The program's own small settings files (the settings store, the QML-side
// JSON documents): bounded reads, and keeping an unusable file aside with its
// bytes untouched instead of letting the next save replace it.
namespace Kernova::Settings {

// No settings file of this program comes near this size; a larger one is
// refused before it is read.
inline constexpr qint64 kSettingsFileLimit = 8 * 1024 * 1024;

struct SettingsFileRead {
    enum class Status { Missing, Read, TooLarge, Unreadable };
    Status status = Status::Missing;
    QByteArray bytes;  // the whole file when Read
    qint64 size = 0;   // the file's size when known
    // The name is a pipe, a device, a folder (or a link, when links are not
    // followed): never read (a pipe would block for ever) and reported as
    // Unreadable.
    bool notRegularFile = false;
};

// Reads the whole file unless it is larger than `limit` (then nothing is read)
// or is not a regular file (see notRegularFile); a link counts as one only
// when `followLinks` is false.
SettingsFileRead readSettingsFile(const QString& path, qint64 limit = kSettingsFileLimit, bool followLinks = true);

// Moves `path` aside as "<path>.broken", or "<path>.broken.2", ".3", … when
// that name is taken: the file keeps its bytes and no existing file is ever
// replaced. Returns the new path, or an empty text when the file could not be
// moved (it is then left where it is).
QString keepFileAside(const QString& path);

// Strict UTF-8 (no invalid or overlong sequences, no surrogates).
bool isValidUtf8(const QByteArray& bytes);

// Whether `bytes` can be the settings store's INI text: UTF-8 without control
// characters other than tab and line ends, and every line blank, a comment, a
// [section] or a key=value line. The store's own reader accepts almost any
// bytes, so this is what tells a damaged file from a real one.
bool looksLikeSettingsStore(const QByteArray& bytes);

// The settings store's file when it is unusable (far too large, not settings
// text, or not a regular file: a link, a pipe, a device) is kept aside before anything reads or rewrites it, and the
// reason logged. Returns the aside path, or an empty text when the file is
// fine, missing, or could not be moved.
QString screenSettingsStore(const QString& path);

// The settings store's file: $XDG_CONFIG_HOME/Kernova/Kernova.conf.
QString settingsStorePath();

}  // namespace Kernova::Settings
