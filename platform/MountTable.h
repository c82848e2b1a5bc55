#pragma once

// The kernel's table of mounted file systems, and the system's table of those
// it is configured to mount (/etc/fstab), which has the same form.

#include <string>
#include <vector>

namespace Kernova::Platform {

// One line of a mount table: what is mounted (a device, a share), where it
// is mounted, both with their octal escapes undone, and its type.
struct MountEntry {
    std::string device;
    std::string point;
    std::string type;
};

// The entries of a mount table's text; comments and lines naming no absolute
// mount point are left out.
std::vector<MountEntry> mountTable(const std::string& text);

// The file systems mounted now, read from the kernel's table alone: no
// mounted volume is touched, so an absent network share costs no time-out.
std::vector<MountEntry> mountedNow();

}  // namespace Kernova::Platform
