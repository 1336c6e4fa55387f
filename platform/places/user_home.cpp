#include "platform/places/user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "text/env_value.h"

namespace ravelko {

std::string PasswordDatabaseHome(uid_t uid) {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // getpwuid_r: the call-up and the window may both ask, and the static entry would be shared.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return {};
  return found->pw_dir;
}

std::string UserHome() {
  const char* home = std::getenv("HOME");
  return IsSet(home) ? std::string(home) : PasswordDatabaseHome(::getuid());
}

}  // namespace ravelko
