// One call-up: read the to-do list in the log directory, scan it, start the editor on each path
// that names an existing file, skipping a path equal to the one started just before.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace ravelko {

// The system services a call-up needs; tests put a recorder in their place.
class CallUpServices {
 public:
  virtual ~CallUpServices() = default;
  // Reads the list file whole (a DOS name); raises PlatformError.
  virtual std::vector<unsigned char> ReadList(const std::string& listPath) = 0;
  // The existence test: the host path of the ordinary file of that DOS name, nullopt if none.
  virtual std::optional<std::string> FindFile(const std::string& dosName) = 0;
  // Starts the editor: commandLine is the old system's command line (editor, blank, DOS path),
  // editorPart its editor words, hostPath the file found. A failed start is not reported.
  virtual void StartEditor(const std::string& commandLine, const std::string& editorPart,
                           const std::string& hostPath) = 0;
};

// "todolst2.dat" in the log directory: joined without a separator when the last character is a
// backslash (a trail byte 0x5C is none), with "\" otherwise; cut at 255 bytes.
std::string ListPath(std::string_view logDirectory);

// The editor's command line for one file: the editor, one blank, the path. Neither part is cut to
// fit the old 255-byte command line: cutting the path would open another file, and cutting the
// editor would let the length of a path in the list decide which program runs (or start none).
// The editor ends at a zero byte, as the system saw it. editorPart is the editor text as it stands
// in the command line.
struct EditorCommand {
  std::string commandLine;
  std::string editorPart;
  bool operator==(const EditorCommand&) const = default;
};
EditorCommand BuildEditorCommand(std::string_view editor, std::string_view path);

// Runs one call-up. Raises PlatformError when the list cannot be opened or read.
void CallUp(std::string_view logDirectory, std::string_view editor, bool includeHeld,
            CallUpServices& services);

// The services over the host: the DOS file layer and the program start. Make one per call-up: its
// resolver keeps folder listings for its life.
class HostCallUpServices : public CallUpServices {
 public:
  explicit HostCallUpServices(const DriveMap& map);
  ~HostCallUpServices() override;
  std::vector<unsigned char> ReadList(const std::string& listPath) override;
  std::optional<std::string> FindFile(const std::string& dosName) override;
  void StartEditor(const std::string& commandLine, const std::string& editorPart,
                   const std::string& hostPath) override;

 private:
  DosNameResolver resolver_;
};

}  // namespace ravelko
