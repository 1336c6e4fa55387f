/*
 * Checks the call-up from the log directory's name to the starts it makes and the report it gives.
 * Fakes stand in for the services, so no test reads a real list or runs an editor: list bytes go
 * in through ReadList or straight into PlanCallUp, names pass through FindFile and PlanStart, and
 * Start receives the finished plans. A test fills in its fake before the call and reads what was
 * recorded after it. Tables cover the name joining, the editor's arguments and the choice of
 * entries; single tests cover failures, read errors and editors that take all files in one start.
 */
#include "callup/call_up.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "callup/call_up_plan.h"
#include "platform/places/platform_error.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// ListPath ------------------------------------------------------------------------------------

struct ListPathCase {
  const char* name;
  // Views are enough here because the cases are built from string literals, which live as long as
  // the program. A case built from a temporary std::string would leave them dangling.
  std::string_view logDirectory;
  std::string_view expected;
};

class ListPathTable : public ::testing::TestWithParam<ListPathCase> {};

TEST_P(ListPathTable, JoinsTheListName) {
  EXPECT_EQ(ListPath(GetParam().logDirectory), GetParam().expected);
}

// 表, ソ and 能 are 0x95 0x5C, 0x83 0x5C and 0x94 0x5C: their second byte is no separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListPathTable,
    ::testing::Values(ListPathCase{"Folder", "C:\\LOG", "C:\\LOG\\todolst2.dat"},
                      ListPathCase{"FolderWithBackslash", "C:\\LOG\\", "C:\\LOG\\todolst2.dat"},
                      ListPathCase{"DriveRoot", "C:\\", "C:\\todolst2.dat"},
                      ListPathCase{"Empty", "", "\\todolst2.dat"},
                      ListPathCase{"DriveAlone", "C:", "C:\\todolst2.dat"},
                      ListPathCase{"EndsInHyou", "C:\\\x95\x5C", "C:\\\x95\x5C\\todolst2.dat"},
                      ListPathCase{"EndsInSo", "C:\\LOG\\\x83\x5C", "C:\\LOG\\\x83\x5C\\todolst2.dat"},
                      ListPathCase{"EndsInNou", "C:\\\x94\x5C", "C:\\\x94\x5C\\todolst2.dat"},
                      ListPathCase{"AbHyou", "C:\\ab\x95\x5C", "C:\\ab\x95\x5C\\todolst2.dat"},
                      ListPathCase{"HyouThenBackslash", "C:\\\x95\x5C\\", "C:\\\x95\x5C\\todolst2.dat"},
                      // A trail byte followed by a backslash of its own: that one is a separator.
                      ListPathCase{"TrailByteThenBackslash", "C:\\\x95\x5C\x5C",
                                   "C:\\\x95\x5C\\todolst2.dat"},
                      ListPathCase{"LoneBackslash", "\\", "\\todolst2.dat"},
                      // A host path is joined with the host's separator, its case as it is.
                      ListPathCase{"HostPath", "/home/Me/Log", "/home/Me/Log/todolst2.dat"},
                      ListPathCase{"HostPathWithSlash", "/home/Me/Log/", "/home/Me/Log/todolst2.dat"},
                      ListPathCase{"HostRoot", "/", "/todolst2.dat"},
                      ListPathCase{"HostPathEndingInABackslash", "/home/a\\", "/home/a\\/todolst2.dat"}),
    [](const auto& p) { return std::string(p.param.name); });

// The directory is 3 + 250 = 253 bytes and the separator and list name add 13, which makes 266.
// Cut at 255, the path keeps the whole directory, the backslash and the first letter of the list
// name.
TEST(ListPath, JoinIsCutAt255Bytes) {
  const std::string directory = "C:\\" + std::string(250, 'D');
  const std::string path = ListPath(directory);
  EXPECT_EQ(path.size(), 255u);
  EXPECT_EQ(path, (directory + "\\todolst2.dat").substr(0, 255));
}

// The editor's arguments -----------------------------------------------------------------------

struct CommandCase {
  const char* name;
  // Owning strings, unlike the views in ListPathCase: some values are computed with std::string(n,
  // c), and one editor holds a zero byte that has to survive inside the case.
  std::string editor;
  std::string path;
  std::string expectedEditorPart;
};

class CommandTable : public ::testing::TestWithParam<CommandCase> {};

// Knows a single file and plans a start from just the editor and the DOS path. ReadList and Start
// are empty because the test hands the bytes to PlanCallUp itself and carries out no plan.
class ExistingFileServices : public CallUpServices {
 public:
  explicit ExistingFileServices(std::string path) : path_(std::move(path)) {}
  std::vector<unsigned char> ReadList(const std::string&) override { return {}; }
  std::optional<std::string> FindFile(const std::string& dosName) override {
    // An exact comparison, so a path that was cut or altered on the way here is not found, and the
    // test then fails on the step before it looks at the arguments.
    if (dosName != path_) return std::nullopt;
    return "/host/" + dosName;
  }
  StartResult PlanStart(const std::string& editor, const std::string& dosPath, const std::string&) override {
    StartResult plan;
    plan.command.argv = {editor, dosPath};
    return plan;
  }
  StartOutcome Start(const StartResult&) override { return {}; }

 private:
  std::string path_;
};

// The editor ends at a zero byte; past 255 bytes together neither the editor nor the path is cut.
TEST_P(CommandTable, EditorAndPathReachTheStartWhole) {
  const CommandCase& c = GetParam();
  ExistingFileServices services(c.path);
  // The zero byte both ends the path and marks the entry as active, so it is taken although held
  // entries are left out.
  const std::string list = c.path + '\0';
  const std::vector<unsigned char> bytes(list.begin(), list.end());
  const std::vector<PlannedStart> plan = PlanCallUp(bytes, false, c.editor, services);
  ASSERT_EQ(plan.size(), 1u);
  ASSERT_EQ(plan[0].step, PlanStep::kStart);
  // Editor and path are compared as separate arguments: an editor with words in it, such as 'EDIT
  // /R /W', stays one string at this stage.
  EXPECT_EQ(plan[0].plan.command.argv, (std::vector<std::string>{c.expectedEditorPart, c.path}));
}

// 3 + 93 + 4 = 100 bytes. With an editor of 154 bytes and one byte between them that makes exactly
// 255, the edge the table below tests from both sides.
const std::string kPath100 = "C:\\" + std::string(93, 'P') + ".TXT";

// The long paths are 3 + 247 + 4 = 254 and 3 + 248 + 4 = 255 bytes, so either one passes 255
// together with 'NOTEPAD' while the path alone still fits. The long editor gives 200 + 1 + 100 =
// 301. The editor with a zero byte needs the s suffix, since a plain literal would end at that
// byte before the code under test saw it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTable,
    ::testing::Values(
        CommandCase{"Plain", "NOTEPAD.EXE", "C:\\MAIL\\A.STX", "NOTEPAD.EXE"},
        CommandCase{"EmptyEditor", "", "C:\\MAIL\\A.STX", ""},
        CommandCase{"EditorWithWordsKept", "EDIT /R /W", "C:\\A.TXT", "EDIT /R /W"},
        CommandCase{"EditorAndPathOf255Bytes", std::string(154, 'E'), kPath100, std::string(154, 'E')},
        // Past 255 bytes nothing gives way: a cut editor would be another program.
        CommandCase{"LongEditorStaysWhole", std::string(200, 'E'), kPath100, std::string(200, 'E')},
        CommandCase{"Path254KeepsTheEditor", "NOTEPAD", "C:\\" + std::string(247, 'P') + ".TXT", "NOTEPAD"},
        CommandCase{"Path255KeepsTheEditor", "NOTEPAD", "C:\\" + std::string(248, 'P') + ".TXT", "NOTEPAD"},
        CommandCase{"ZeroByteEndsTheEditor", "NOTE\0PAD"s, "C:\\A.TXT", "NOTE"}),
    [](const auto& p) { return std::string(p.param.name); });

// CallUp over a recording fake ---------------------------------------------------------------

struct StartSeen {
  std::string editor;
  std::string path;
  std::string hostPath;
  // Lets EXPECT_EQ compare whole vectors of starts, so the order and number of starts are checked
  // along with their contents.
  bool operator==(const StartSeen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartSeen. Without it a failed comparison would print the raw bytes of the object instead of the
// three strings.
void PrintTo(const StartSeen& s, std::ostream* os) {
  *os << ::testing::PrintToString(std::vector<std::string>{s.editor, s.path, s.hostPath});
}

// Inputs are the list and the sets of names; outputs are the recorded calls. A start can fail in
// two ways here: unplannable makes PlanStart refuse, so Start should not see that path, while
// failingStarts lets the plan through and makes Start itself fail.
class RecordingServices : public CallUpServices {
 public:
  std::string list;
  std::set<std::string> existing;  // DOS names that the existence test finds
  int readError = 0;               // raise this DOS error from ReadList when not 0

  std::vector<std::string> listPathsRead;
  // Filled for missing names too, so a test can tell a name that was looked for and not found from
  // one that was passed over before the lookup.
  std::vector<std::string> namesTested;
  std::vector<StartSeen> starts;
  std::set<std::string> failingStarts;  // DOS paths whose start fails (ENOENT from the system)
  std::set<std::string> unplannable;    // DOS paths for which no start can be planned

  std::vector<unsigned char> ReadList(const std::string& listPath) override {
    // Recorded before the error is raised, so the path asked for is known even when the read
    // fails.
    listPathsRead.push_back(listPath);
    if (readError != 0) throw DosIoError(DosError{readError});
    return {list.begin(), list.end()};
  }
  std::optional<std::string> FindFile(const std::string& dosName) override {
    namesTested.push_back(dosName);
    if (!existing.contains(dosName)) return std::nullopt;
    // The prefix makes the host path differ from the DOS name, so a mix-up of the two shows in the
    // results. StartedPaths relies on its length of six bytes.
    return "/host/" + dosName;
  }
  StartResult PlanStart(const std::string& editor, const std::string& dosPath,
                        const std::string& hostPath) override {
    StartResult plan;
    if (unplannable.contains(dosPath)) {
      plan.failure = StartFailure::kNotAProgram;
      return plan;
    }
    // All three strings go into argv because Start is given nothing but the plan and has to
    // recover them from there.
    plan.command.argv = {editor, dosPath, hostPath};
    return plan;
  }
  StartOutcome Start(const StartResult& plan) override {
    const std::vector<std::string>& argv = plan.command.argv;
    // Recorded before the outcome is chosen, so failed attempts appear in starts as well. The at()
    // calls throw if a plan without these three arguments ever gets here.
    starts.push_back({argv.at(0), argv.at(1), argv.at(2)});
    if (failingStarts.contains(argv.at(1))) return {StartFailure::kSystem, ENOENT};
    return {};
  }

  std::vector<std::string> StartedPaths() const {
    std::vector<std::string> paths;
    // Drops the six bytes of '/host/' to give back the DOS name that FindFile was asked for.
    for (const StartSeen& s : starts) paths.push_back(s.hostPath.substr(6));
    return paths;
  }
};

TEST(CallUp, ReadsTheListInTheLogDirectoryAndStartsTheEditorOnAnExistingFile) {
  RecordingServices services;
  // The path stands between other text: neither the 'xx ' before the drive letter nor the ' yy'
  // after the zero byte may end up in the name.
  services.list = "xx C:\\MAIL\\A.STX\0 yy"s;
  services.existing = {"C:\\MAIL\\A.STX"};
  CallUp("C:\\LOG", "NOTEPAD.EXE", false, services);
  EXPECT_EQ(services.listPathsRead, std::vector<std::string>{"C:\\LOG\\todolst2.dat"});
  EXPECT_EQ(services.starts,
            (std::vector<StartSeen>{{"NOTEPAD.EXE", "C:\\MAIL\\A.STX", "/host/C:\\MAIL\\A.STX"}}));
}

struct RunCase {
  const char* name;
  std::string list;
  // Some cases also list the uncut name or the bare cut name here, so that an empty result comes
  // from the rule being tested and not from a missing file.
  std::set<std::string> existing;
  bool includeHeld;
  std::vector<std::string> expectedStarts;
};

class RunTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTable, StartsTheListedPathsInOrder) {
  const RunCase& c = GetParam();
  RecordingServices services;
  services.list = c.list;
  services.existing = c.existing;
  CallUp("C:\\LOG", "ED", c.includeHeld, services);
  EXPECT_EQ(services.StartedPaths(), c.expectedStarts);
}

// In the first 255-byte case, 3 + 248 bytes and 'XYZ.' fill the limit, so 'STX' is lost and the
// name has no extension left. In the second, '.TXT' fills it exactly and 'Q.STX' falls away, which
// leaves a name that can be started. When adding cases, keep the s suffix on literals with zero
// bytes, and do not let a digit follow \0 directly, as it would be read as part of the octal
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunTable,
    ::testing::Values(
        RunCase{"RepeatInARowStartsOnce", "C:\\A.TXT\0C:\\A.TXT\0"s, {"C:\\A.TXT"}, false, {"C:\\A.TXT"}},
        RunCase{"RepeatAfterAnotherStartsAgain",
                "C:\\A.TXT\0C:\\B.TXT\0C:\\A.TXT\0"s,
                {"C:\\A.TXT", "C:\\B.TXT"},
                false,
                {"C:\\A.TXT", "C:\\B.TXT", "C:\\A.TXT"}},
        RunCase{"MissingFilesAreSkipped",
                "C:\\A.TXT\0C:\\B.TXT\0C:\\A.TXT\0"s,
                {"C:\\B.TXT"},
                false,
                {"C:\\B.TXT"}},
        RunCase{"MissingFileLeavesTheLastStartedPath",
                "C:\\A.TXT\0C:\\B.TXT\0C:\\A.TXT\0"s,
                {"C:\\A.TXT"},
                false,
                {"C:\\A.TXT"}},
        RunCase{"RepeatTestIsCaseSensitive",
                "C:\\A.TXT\0c:\\a.txt\0"s,
                {"C:\\A.TXT", "c:\\a.txt"},
                false,
                {"C:\\A.TXT", "c:\\a.txt"}},
        RunCase{"HeldEntrySkippedByDefault", "C:\\A.TXT\x03"s, {"C:\\A.TXT"}, false, {}},
        RunCase{"HeldEntryTakenWhenIncluded", "C:\\A.TXT\x03"s, {"C:\\A.TXT"}, true, {"C:\\A.TXT"}},
        // The second entry's path runs back over a zero byte: the system sees 'C:\A.TXT' again,
        // and the repeat test compares the names as they are started, so it is started once.
        RunCase{
            "RepeatComparesTheNamesAsStarted", "C:\\A.TXT\0REL.STX\0"s, {"C:\\A.TXT"}, false, {"C:\\A.TXT"}},
        RunCase{"ManyTextsCutToOneNameStartItOnce",
                "C:\\MAIL\\A.STX\0"s +
                    [] {
                      std::string records;
                      // The s suffix keeps the zero byte of each record. Appending the plain
                      // literal would stop at that byte and run the hundred names together.
                      for (int k = 0; k < 100; ++k) records += "B.TXT\0"s;
                      return records;
                    }(),
                {"C:\\MAIL\\A.STX"},
                false,
                {"C:\\MAIL\\A.STX"}},
        RunCase{"ExtensionLetterCaseIgnoredAfterTheCut",
                "C:\\A.tXt\0rel.stx\0"s,
                {"C:\\A.tXt"},
                false,
                {"C:\\A.tXt"}},
        // The cut name 'C:\MA' is no send-text file: it is neither tested nor started.
        RunCase{"CutAtAZeroByteToANameWithoutExtension",
                "C:\\MA\0IL\\A.STX\0"s,
                {"C:\\MA", "C:\\MA\0IL\\A.STX"s},
                false,
                {}},
        RunCase{"CutToANameWithoutExtensionLeavesTheLastStarted",
                "C:\\A.TXT\0C:\\MA\0IL\\B.STX\0C:\\A.TXT\0"s,
                {"C:\\A.TXT", "C:\\MA"},
                false,
                {"C:\\A.TXT"}},
        RunCase{"CutAt255BytesToANameWithoutExtension",
                "C:\\"s + std::string(248, 'P') + "XYZ.STX\0"s,
                {"C:\\"s + std::string(248, 'P') + "XYZ.", "C:\\"s + std::string(248, 'P') + "XYZ.STX"},
                false,
                {}},
        // A cut that still ends in an extension names a send-text file, and that one is started.
        RunCase{"CutAt255BytesStillEndingInAnExtension",
                "C:\\"s + std::string(248, 'P') + ".TXTQ.STX\0"s,
                {"C:\\"s + std::string(248, 'P') + ".TXT"},
                false,
                {"C:\\"s + std::string(248, 'P') + ".TXT"}},
        RunCase{"NoMatchStartsNothing", "C:\\A.DOC\0 nothing here .TX"s, {"C:\\A.DOC"}, false, {}},
        RunCase{"BinaryGarbage", "\x81:\\.TXT\0\xFF\xFE.STX\x0A:\\\\\x81"s, {}, true, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CallUp, ReportsEachFailedStartAndStillCountsItAsStarted) {
  RecordingServices services;
  services.list = "C:\\A.TXT\0C:\\A.TXT\0C:\\B.TXT\0C:\\C.TXT\0"s;
  services.existing = {"C:\\A.TXT", "C:\\B.TXT", "C:\\C.TXT"};
  services.failingStarts = {"C:\\A.TXT", "C:\\C.TXT"};
  const CallUpReport report = CallUp("C:\\LOG", "ED", false, services);
  // A failed start is remembered as the last one, so its repeat is not tried again.
  EXPECT_EQ(services.StartedPaths(), (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT", "C:\\C.TXT"}));
  // Three starts were attempted, and just the one for 'C:\B.TXT' succeeded. Failed attempts are
  // left out of this count and listed in failedStarts instead.
  EXPECT_EQ(report.started, 1u);
  EXPECT_EQ(report.failedStarts, (std::vector<FailedStart>{{"C:\\A.TXT", StartFailure::kSystem, ENOENT},
                                                           {"C:\\C.TXT", StartFailure::kSystem, ENOENT}}));
}

// The plan says for each candidate what the call-up does with it; the call-up carries out its starts.
TEST(PlanCallUp, EachCandidateStartsOrSaysWhyNot) {
  RecordingServices services;
  // Nine candidates, in the order of the rows below. 'C:\MA' 00 'IL\B.STX' is a single candidate
  // that is cut at its inner zero byte.
  const std::string list =
      "C:\\A.TXT\0C:\\A.TXT\0C:\\A.TXT\0REL.STX\0C:\\MA\0IL\\B.STX\0C:\\GONE.TXT\0C:\\X.TXT\0C:\\A.TXT\0C:\\X.TXT\0"s;
  // 'C:\MA' exists, so its row can be turned down only for its name and not for a missing file.
  services.existing = {"C:\\A.TXT", "C:\\X.TXT", "C:\\MA"};
  services.unplannable = {"C:\\X.TXT"};
  const std::vector<unsigned char> bytes(list.begin(), list.end());
  // The editor given here ends at its zero byte, so the planned commands must begin with plain
  // 'ED'.
  const std::vector<PlannedStart> plan = PlanCallUp(bytes, false, "ED\0IGNORED"s, services);
  struct Row {
    std::string_view name;
    PlanStep step;
    // Set once the file has been found, so a candidate that cannot be started has one too.
    // Repeats, unsuitable names and missing files have none.
    std::optional<std::string> hostPath;
  };
  // The later rows show what counts as the last one: 'C:\X.TXT' cannot be started, yet it takes
  // that place, so the 'C:\A.TXT' after it starts again and the second 'C:\X.TXT' is tried anew. A
  // name turned down for its extension is reported as empty.
  const Row rows[] = {
      {"C:\\A.TXT", PlanStep::kStart, "/host/C:\\A.TXT"},
      {"C:\\A.TXT", PlanStep::kSameAsBefore, std::nullopt},
      {"C:\\A.TXT", PlanStep::kSameAsBefore, std::nullopt},
      {"C:\\A.TXT", PlanStep::kSameAsBefore, std::nullopt},  // 'C:\A.TXT' 00 'REL.STX' cut to it
      {"", PlanStep::kNotSendTextName, std::nullopt},
      {"C:\\GONE.TXT", PlanStep::kNoSuchFile, std::nullopt},
      {"C:\\X.TXT", PlanStep::kCannotStart, "/host/C:\\X.TXT"},
      {"C:\\A.TXT", PlanStep::kStart, "/host/C:\\A.TXT"},
      {"C:\\X.TXT", PlanStep::kCannotStart, "/host/C:\\X.TXT"},  // after another: tried again
  };
  // An assertion that ends the test, because the loop below indexes rows by the size of the plan.
  ASSERT_EQ(plan.size(), std::size(rows));
  for (std::size_t k = 0; k < plan.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(plan[k].name, rows[k].name);
    EXPECT_EQ(plan[k].step, rows[k].step);
    EXPECT_EQ(plan[k].hostPath, rows[k].hostPath);
    // The rows to be started all name 'C:\A.TXT', so one expected command serves for them. A new
    // row with another file would need its own.
    if (rows[k].step == PlanStep::kStart) {
      EXPECT_EQ(plan[k].plan.command.argv, (std::vector<std::string>{"ED", "C:\\A.TXT", "/host/C:\\A.TXT"}));
    }
    if (rows[k].step == PlanStep::kCannotStart) {
      EXPECT_EQ(plan[k].plan.failure, StartFailure::kNotAProgram);
    }
  }
  EXPECT_TRUE(services.starts.empty()) << "planning starts nothing";

  // The call-up over the same list makes exactly the planned starts and reports the others.
  services.list = list;
  const CallUpReport report = CallUp("C:\\LOG", "ED", false, services);
  EXPECT_EQ(services.StartedPaths(), (std::vector<std::string>{"C:\\A.TXT", "C:\\A.TXT"}));
  EXPECT_EQ(report.started, 2u);
  // The system error is 0 because these failed while being planned, before any start was
  // attempted. The path is listed twice since another start came between the two tries.
  EXPECT_EQ(report.failedStarts, (std::vector<FailedStart>{{"C:\\X.TXT", StartFailure::kNotAProgram, 0},
                                                           {"C:\\X.TXT", StartFailure::kNotAProgram, 0}}));
}

TEST(CallUp, NamesCutAtAZeroByteAreTestedAndStartedOnceEach) {
  RecordingServices services;
  services.list = "C:\\A.TXT\0REL.STX\0C:\\B.TXT\0REL.TXT\0"s;
  services.existing = {"C:\\A.TXT", "C:\\B.TXT"};
  CallUp("C:\\LOG", "ED", false, services);
  // The repeats of the cut names are passed over before the existence test.
  EXPECT_EQ(services.namesTested, (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT"}));
  ASSERT_EQ(services.starts.size(), 2u);
  EXPECT_EQ(services.starts[0], (StartSeen{"ED", "C:\\A.TXT", "/host/C:\\A.TXT"}));
  EXPECT_EQ(services.starts[1], (StartSeen{"ED", "C:\\B.TXT", "/host/C:\\B.TXT"}));
}

TEST(CallUp, NameWithoutExtensionNeverReachesTheExistenceTest) {
  RecordingServices services;
  // The first name is cut at its zero byte to 'C:\MA'. The second is cut at 255 bytes, after
  // 'XYZ.', so neither keeps an extension.
  services.list = "C:\\MA\0IL\\A.STX\0"s + "C:\\"s + std::string(248, 'P') + "XYZ.STX\0"s;
  CallUp("C:\\LOG", "ED", true, services);
  EXPECT_TRUE(services.namesTested.empty());
  EXPECT_TRUE(services.starts.empty());
}

TEST(CallUp, EmptyEditorStaysEmptyBeforeThePath) {
  RecordingServices services;
  services.list = "C:\\MAIL\\A.STX\0"s;
  services.existing = {"C:\\MAIL\\A.STX"};
  // The trailing backslash of the log directory is also tolerated here. The empty editor must
  // arrive as an empty first argument, neither dropped nor replaced, or the path would move into
  // its place.
  CallUp("C:\\LOG\\", "", false, services);
  ASSERT_EQ(services.starts.size(), 1u);
  EXPECT_EQ(services.starts[0], (StartSeen{"", "C:\\MAIL\\A.STX", "/host/C:\\MAIL\\A.STX"}));
}

TEST(CallUp, LongPathReachesTheEditorWhole) {
  // 3 + 240 + 4 = 247 bytes: short enough that the name itself is not cut, so the test concerns
  // just the length together with the editor.
  const std::string path = "C:\\" + std::string(240, 'P') + ".TXT";
  RecordingServices services;
  services.list = path + '\0';
  services.existing = {path};
  CallUp("C:\\LOG", "C:\\PROGRAMS\\EDITOR.EXE", false, services);
  ASSERT_EQ(services.starts.size(), 1u);
  // 22 + 1 + 247 bytes: past the old 255, and still the editor the user named.
  EXPECT_EQ(services.starts[0], (StartSeen{"C:\\PROGRAMS\\EDITOR.EXE", path, "/host/" + path}));
}

class ReadErrors : public ::testing::TestWithParam<int> {};

TEST_P(ReadErrors, EndTheRunWithNothingTestedOrStarted) {
  RecordingServices services;
  // This list and file would lead to a start if the read succeeded, so the empty records at the
  // end show that the error stopped the run.
  services.list = "C:\\A.TXT\0"s;
  services.existing = {"C:\\A.TXT"};
  services.readError = GetParam();
  // Written out instead of EXPECT_THROW because the code inside the exception is checked too: the
  // number given to the fake must come back unchanged.
  try {
    CallUp("C:\\LOG", "ED", false, services);
    FAIL() << "no error raised";
  } catch (const DosIoError& error) {
    EXPECT_EQ(CodeOf(error.code()), GetParam());
  }
  EXPECT_TRUE(services.namesTested.empty());
  EXPECT_TRUE(services.starts.empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, ReadErrors, ::testing::Values(2, 3, 4, 5, 15, 100, 32));

TEST(CallUp, OutOfMemoryFromTheReadEndsTheRun) {
  class HugeList : public RecordingServices {
    // Private here but still reachable, because the call-up works through a reference to
    // CallUpServices and access is checked on that type.
    std::vector<unsigned char> ReadList(const std::string&) override { throw OutOfMemoryError(); }
  } services;
  EXPECT_THROW(CallUp("C:\\LOG", "ED", false, services), OutOfMemoryError);
  EXPECT_TRUE(services.starts.empty());
}

// An editor that takes all files (%F): its plans say where their file stands, and the call-up
// starts it once with every file that would have had a start of its own, in the list's order.
class AllFilesServices : public RecordingServices {
 public:
  // Whole command lines, kept in place of starts: a joined command has '-x' as its second argument
  // and a varying number of files, so the base class's Start would misread it.
  std::vector<std::vector<std::string>> commands;
  bool failTheStart = false;
  StartResult PlanStart(const std::string& editor, const std::string& dosPath,
                        const std::string& hostPath) override {
    // The base class decides first, so unplannable works here as well and a refused plan is
    // returned without a file position.
    StartResult plan = RecordingServices::PlanStart(editor, dosPath, hostPath);
    if (plan.failure != StartFailure::kNone) return plan;
    // The file stands at index 2 with '--end' after it. That shows whether further files are
    // inserted at this place or merely appended to the command.
    plan.command.argv = {editor, "-x", hostPath, "--end"};
    plan.takesAllFiles = true;
    plan.fileIndex = 2;
    return plan;
  }
  StartOutcome Start(const StartResult& plan) override {
    commands.push_back(plan.command.argv);
    if (failTheStart) return {StartFailure::kSystem, ENOENT};
    return {};
  }
};

TEST(CallUp, AnEditorTakingAllFilesStartsOnceWithEveryFileThatWouldHaveStarted) {
  AllFilesServices services;
  // The second 'C:\A.STX' is a repeat in a row and is dropped, 'C:\GONE.STX' is missing and
  // 'C:\BAD.STX' cannot be planned. The last 'C:\A.STX' follows 'C:\C.TXT', so it counts again and
  // appears twice in the one command.
  services.list = "C:\\A.STX\0C:\\A.STX\0C:\\GONE.STX\0C:\\BAD.STX\0C:\\C.TXT\0C:\\A.STX\0"s;
  services.existing = {"C:\\A.STX", "C:\\BAD.STX", "C:\\C.TXT"};
  services.unplannable = {"C:\\BAD.STX"};
  const CallUpReport report = CallUp("C:\\LOG", "ED", false, services);
  EXPECT_EQ(services.commands,
            (std::vector<std::vector<std::string>>{
                {"ED", "-x", "/host/C:\\A.STX", "/host/C:\\C.TXT", "/host/C:\\A.STX", "--end"}}));
  // Counts files, not processes: one command was started, with three files in it.
  EXPECT_EQ(report.started, 3u);
  EXPECT_EQ(report.failedStarts, (std::vector<FailedStart>{{"C:\\BAD.STX", StartFailure::kNotAProgram, 0}}));

  AllFilesServices failing;
  failing.list = services.list;
  // 'C:\BAD.STX' is left out this time, so it is skipped as missing and the failures reported
  // below all come from the one start.
  failing.existing = {"C:\\A.STX", "C:\\C.TXT"};
  failing.failTheStart = true;
  const CallUpReport failed = CallUp("C:\\LOG", "ED", false, failing);
  EXPECT_EQ(failed.started, 0u);
  // One failed start is reported once for each file it carried, repeats included, under the DOS
  // names and in the list's order.
  EXPECT_EQ(failed.failedStarts, (std::vector<FailedStart>{{"C:\\A.STX", StartFailure::kSystem, ENOENT},
                                                           {"C:\\C.TXT", StartFailure::kSystem, ENOENT},
                                                           {"C:\\A.STX", StartFailure::kSystem, ENOENT}}));

  AllFilesServices none;
  none.list = "C:\\GONE.STX\0"s;
  EXPECT_EQ(CallUp("C:\\LOG", "ED", false, none).started, 0u);
  EXPECT_TRUE(none.commands.empty()) << "no file, no start";
}

TEST(JoinStartsTest, TheOtherFilesFollowTheFirstAtItsPlace) {
  StartResult a, b, c;
  a.command.argv = {"ed", "--encoding=CP932", "/1", "+1"};
  a.command.environment = {{"X", "1"}};
  b.command.argv = {"ed", "--encoding=CP932", "/2", "+1"};
  c.command.argv = {"ed", "--encoding=CP932", "/3", "+1"};
  for (StartResult* plan : {&a, &b, &c}) {
    plan->takesAllFiles = true;
    // Index 2 is where '/1', '/2' and '/3' stand; the arguments around them are the same in the
    // three plans.
    plan->fileIndex = 2;
  }
  const std::vector<StartResult> plans{a, b, c};
  const StartResult joined = JoinStarts(plans);
  // The files of the second and third plans are put in after '/1', and the shared arguments are
  // taken once, so '+1' stays last and is not repeated.
  EXPECT_EQ(joined.command.argv,
            (std::vector<std::string>{"ed", "--encoding=CP932", "/1", "/2", "/3", "+1"}));
  // Only the first plan has an environment, so this shows that the joined start takes its
  // environment from there.
  EXPECT_EQ(joined.command.environment, a.command.environment);
  // With a single plan there is nothing to insert, and its command comes back unchanged.
  EXPECT_EQ(JoinStarts(std::span(plans).first(1)).command.argv, a.command.argv);
}

}  // namespace
}  // namespace ravelko
