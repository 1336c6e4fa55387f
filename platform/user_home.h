// The user's home folder as the password database names it, for when $HOME does not.
#pragma once

#include <sys/types.h>

#include <string>

namespace ravelko {

// The home folder of the user `uid` in the password database; empty when it has no entry or none.
std::string PasswordDatabaseHome(uid_t uid);

}  // namespace ravelko
