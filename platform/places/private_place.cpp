#include "platform/places/private_place.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/places/private_folder.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

bool NeitherYoursNorRoots(const OwnerAndMode& entry, uid_t user) {
  return entry.owner != user && entry.owner != 0;
}

// The group write bit, where the group holds another user.
mode_t GroupWriteOfOthers(const OwnerAndMode& entry) {
  return entry.groupHoldsOnlyUser ? 0 : (entry.mode & S_IWGRP);
}

std::optional<std::string> UserName(uid_t user) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  return std::string(found->pw_name);
}

// Checks an opened folder; a folder that fails keeps its facts, the descriptor goes.
PrivateFolder Checked(UniqueFd fd, uid_t user) {
  PrivateFolder folder;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    folder.error = errno;
    return folder;
  }
  if (!S_ISDIR(st.st_mode)) {
    folder.error = ENOTDIR;
    return folder;
  }
  folder.facts = OwnerAndModeOf(st, user);
  folder.refusal = RefusePrivatePlace(folder.facts, std::nullopt, user);
  if (folder.refusal == PlaceRefusal::kNone) folder.fd = std::move(fd);
  return folder;
}

}  // namespace

std::string RefusalText(PlaceRefusal refusal) {
  switch (refusal) {
    case PlaceRefusal::kNone:
      return {};
    case PlaceRefusal::kFolderNotYours:
      return "its folder belongs to another user";
    case PlaceRefusal::kFolderOpenToOthers:
      return "its folder may be written by other users";
    case PlaceRefusal::kFileNotYours:
      return "it belongs to another user";
    case PlaceRefusal::kFileOpenToOthers:
      return "it may be written by other users";
    case PlaceRefusal::kLinkNotYours:
      return "its folder is a symbolic link of another user's";
    case PlaceRefusal::kFileIsLink:
      return "it is a symbolic link";
    case PlaceRefusal::kRefusedAtStart:
      return "it was refused when the program started";
  }
  return {};
}

PlaceRefusal RefusePrivatePlace(const std::optional<OwnerAndMode>& folder,
                                const std::optional<OwnerAndMode>& file, uid_t user) {
  if (folder) {
    if (NeitherYoursNorRoots(*folder, user)) return PlaceRefusal::kFolderNotYours;
    if ((GroupWriteOfOthers(*folder) | (folder->mode & S_IWOTH)) != 0)
      return PlaceRefusal::kFolderOpenToOthers;
  }
  if (file) {
    if (NeitherYoursNorRoots(*file, user)) return PlaceRefusal::kFileNotYours;
    const mode_t reach = folder ? folder->mode : 0;
    if ((GroupWriteOfOthers(*file) != 0 && (reach & S_IXGRP) != 0) ||
        ((file->mode & S_IWOTH) != 0 && (reach & S_IXOTH) != 0))
      return PlaceRefusal::kFileOpenToOthers;
  }
  return PlaceRefusal::kNone;
}

bool GroupHoldsOnly(std::string_view user, const std::vector<std::string>& members,
                    const std::vector<std::string>& primaryUsers) {
  const auto other = [&](const std::string& name) { return name != user; };
  return std::none_of(members.begin(), members.end(), other) &&
         std::none_of(primaryUsers.begin(), primaryUsers.end(), other);
}

bool GroupHoldsOnlyUser(gid_t group, uid_t user) {
  const std::optional<std::string> name = UserName(user);
  if (!name) return false;
  std::vector<char> buffer(65536);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return false;
  std::vector<std::string> members;
  for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member)
    members.emplace_back(*member);
  // Every user whose primary group it is; the walk of the whole database happens only for a
  // group that may write, which most places are not.
  std::vector<std::string> primaryUsers;
  ::setpwent();
  while (const passwd* entryOfUser = ::getpwent())
    if (entryOfUser->pw_gid == group) primaryUsers.emplace_back(entryOfUser->pw_name);
  ::endpwent();
  return GroupHoldsOnly(*name, members, primaryUsers);
}

OwnerAndMode OwnerAndModeOf(const struct stat& st, uid_t user) {
  OwnerAndMode facts{st.st_uid, st.st_mode, false};
  if ((st.st_mode & S_IWGRP) != 0) facts.groupHoldsOnlyUser = GroupHoldsOnlyUser(st.st_gid, user);
  return facts;
}

PrivateFolder OpenPrivateFolder(const std::string& hostFolder, uid_t user) {
  UniqueFd fd(::open(hostFolder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.valid()) return Checked(std::move(fd), user);
  const int error = errno;
  struct stat link {};
  if (::lstat(hostFolder.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    PrivateFolder missing;
    missing.error = error;
    return missing;
  }
  // A link the user (or root) made is followed; what it leads to is checked on its descriptor,
  // so a link changed after this look can only lead to a folder that passes too.
  if (link.st_uid != user && link.st_uid != 0) {
    PrivateFolder refused;
    refused.refusal = PlaceRefusal::kLinkNotYours;
    return refused;
  }
  UniqueFd followed(::open(hostFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!followed.valid()) {
    PrivateFolder missing;
    missing.error = errno;
    return missing;
  }
  return Checked(std::move(followed), user);
}

PrivateFolder OpenOrMakePrivateFolder(const std::string& hostFolder, uid_t user) {
  PrivateFolder folder = OpenPrivateFolder(hostFolder, user);
  if (folder.error != ENOENT) return folder;
  // Made by path; the folder then opened is checked on its descriptor, so one that another user
  // put in its place meanwhile is refused, not used.
  struct stat st {};
  if (::lstat(hostFolder.c_str(), &st) == 0) return folder;  // a dangling link is not made through
  const std::string parent = HostFolderOf(hostFolder);
  if (parent != hostFolder) {
    if (const Result<void> made = MakePrivateFolders(parent); !made) {
      folder.error = made.error();
      return folder;
    }
  }
  if (::mkdir(hostFolder.c_str(), 0700) != 0 && errno != EEXIST) {
    folder.error = errno;
    return folder;
  }
  return OpenPrivateFolder(hostFolder, user);
}

PrivateFile OpenPrivateFile(const PrivateFolder& folder, const std::string& name, uid_t user) {
  PrivateFile file;
  // O_NONBLOCK keeps a named pipe from hanging the open.
  file.fd = UniqueFd(::openat(folder.fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.fd.valid()) {
    file.error = errno;
    struct stat st {};
    if (file.error == ELOOP && ::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      file.refusal = PlaceRefusal::kFileIsLink;
    return file;
  }
  if (::fstat(file.fd.get(), &file.st) != 0) {
    file.error = errno;
    file.fd = UniqueFd();
    return file;
  }
  file.refusal = RefusePrivatePlace(folder.facts, OwnerAndModeOf(file.st, user), user);
  if (file.refusal != PlaceRefusal::kNone) file.fd = UniqueFd();
  return file;
}

}  // namespace ravelko
