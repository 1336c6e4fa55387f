// Places another local user could have prepared: a folder or file of theirs, or one they may write,
// is never used, since what it holds (an editor above all) would run as this user. Every check is
// made on the opened descriptor, so that nothing can be swapped in between the check and the use.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/unique_fd.h"

namespace ravelko {

// Why a place is not used.
enum class PlaceRefusal {
  kNone,
  kFolderNotYours,
  kFolderOpenToOthers,
  kFileNotYours,
  kFileOpenToOthers,
  kLinkNotYours,    // a symbolic link of another user's stands in place of the folder
  kFileIsLink,      // a symbolic link stands in place of the file: nothing is written through one
  kRefusedAtStart,  // the place was refused when the program started
};

// Why a place is not used, for a person reading a terminal: "its folder belongs to another user".
std::string RefusalText(PlaceRefusal refusal);

// An entry's owner and permission bits, as fstat gives them, and whether its group holds no user
// but the one it is checked for (a private group of that user's: no other member, nobody else's
// primary group).
struct OwnerAndMode {
  uid_t owner = 0;
  mode_t mode = 0;
  bool groupHoldsOnlyUser = false;
};

// The refusal of a folder and a file in it (each nullopt when it is not there): one that is
// neither the user's nor root's is refused, and so is a folder that a group with other users, or
// others, may write (they could put a file of theirs in place of the one used), or a file they may
// write, which they can where the folder lets them reach it. What is not there yet is made by the
// user.
PlaceRefusal RefusePrivatePlace(const std::optional<OwnerAndMode>& folder,
                                const std::optional<OwnerAndMode>& file, uid_t user);

// Whether a group holds no user but `user`: its members (the group database's list) and the users
// whose primary group it is name nobody else.
bool GroupHoldsOnly(std::string_view user, const std::vector<std::string>& members,
                    const std::vector<std::string>& primaryUsers);

// The same for a group and a user of the system's databases; false when either is unknown.
bool GroupHoldsOnlyUser(gid_t group, uid_t user);

// The facts of an entry for the checks of `user` (the group is looked up only where it may write).
OwnerAndMode OwnerAndModeOf(const struct stat& st, uid_t user);

// Why a place was not opened: the refusal, or the reason it could not be opened (errno; ENOENT
// when it is not there). Both kNone and 0 when it was opened.
struct PlaceOpenFailure {
  PlaceRefusal refusal = PlaceRefusal::kNone;
  int error = 0;
};

// A folder opened for use: a descriptor (O_PATH) that passed the checks, or why not.
struct PrivateFolder : PlaceOpenFailure {
  UniqueFd fd;
  std::optional<OwnerAndMode> facts;  // of the folder opened
  bool usable() const noexcept { return fd.valid(); }
};

// Opens an existing folder and checks it on its descriptor. A symbolic link at its last name is
// followed only when the link itself is the user's or root's; what it leads to is checked as the
// folder is.
PrivateFolder OpenPrivateFolder(const std::string& hostFolder, uid_t user);

// The same, making the folder first (mode 0700, and its missing parents) when it is not there.
PrivateFolder OpenOrMakePrivateFolder(const std::string& hostFolder, uid_t user);

// A file in a checked folder, opened for reading without following a link and checked on its
// descriptor with the folder's facts: the descriptor, or why not (ENOENT when it is not there).
struct PrivateFile : PlaceOpenFailure {
  UniqueFd fd;
  struct stat st {};
};
PrivateFile OpenPrivateFile(const PrivateFolder& folder, const std::string& name, uid_t user);

}  // namespace ravelko
