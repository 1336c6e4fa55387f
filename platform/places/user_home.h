// The user's home folder: as Wine finds it, and as the password database names it.
#pragma once

#include <sys/types.h>

#include <string>

namespace ravelko {

// The home folder of the user `uid` in the password database; empty when it has no entry or none.
std::string PasswordDatabaseHome(uid_t uid);

// The home folder as Wine finds it, for the places Wine's own files are looked for in: $HOME as it
// stands when set, else the password database's home of the real user.
std::string UserHome();

}  // namespace ravelko
