#pragma once
// Runs a stretch of a test as a user without rights to the serial ports: the effective
// user and group become nobody's and the supplementary groups are dropped, as for a
// technician outside the dialout group; the destructor gives root back. Only root can
// switch, so tests skip where they do not run as root. A port handed to root and the
// dialout group (PortOwnedByDialout) keeps such a user out by its mode alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimsel::testing {

// Why the current process cannot play an unprivileged user; empty when it can.
inline std::string CannotDropPrivileges() {
    if (::geteuid() != 0) return "needs root to act as another user";
    if (::getpwnam("nobody") == nullptr) return "no user nobody";
    if (::getgrnam("dialout") == nullptr) return "no group dialout";
    return {};
}

class AsUnprivilegedUser {
public:
    AsUnprivilegedUser() {
        const passwd* nobody = ::getpwnam("nobody");
        groups_.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        groups_.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups_.size()), groups_.data()), 0)));
        if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setegid(nobody->pw_gid) != 0 ||
            ::seteuid(nobody->pw_uid) != 0) {
            ADD_FAILURE() << "cannot become nobody: " << std::strerror(errno);
        }
    }
    ~AsUnprivilegedUser() {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0) {
            ADD_FAILURE() << "cannot become root again: " << std::strerror(errno);
        }
    }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

private:
    std::vector<gid_t> groups_;
};

// Gives the device at `path` to root and the dialout group with `mode` (0660: the group
// may use it, as Debian sets up serial ports; 0600: nobody but root).
inline void PortOwnedByDialout(const std::string& path, mode_t mode) {
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    ASSERT_EQ(::chown(path.c_str(), 0, dialout->gr_gid), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << std::strerror(errno);
}

}  // namespace brimsel::testing
