// Replays the to-do lists kept in tests/regression.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "callup/call_up.h"
#include "callup/todo_scanner.h"
#include "tests/callup/literal_scan.h"
#include "tests/callup/scan_test_support.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;

// Looks only at the top level of the folder and takes only names ending in exactly ".dat", so
// lists in subfolders or with another extension are not replayed.
std::vector<fs::path> RegressionLists() {
  std::vector<fs::path> lists;
  for (const auto& entry : fs::directory_iterator(fs::path(RAVELKO_SOURCE_DIR) / "tests" / "regression"))
    if (entry.path().extension() == ".dat") lists.push_back(entry.path());
  // Directory iteration comes in no specified order; sorting makes each run replay the lists in
  // the same sequence.
  std::sort(lists.begin(), lists.end());
  return lists;
}

// Finds every name and records the starts, so the whole run is replayed.
class AcceptingServices : public CallUpServices {
 public:
  explicit AcceptingServices(std::vector<unsigned char> list) : list_(std::move(list)) {}
  // Hands out a copy whatever name is asked for, so the log path given to CallUp does not matter.
  std::vector<unsigned char> ReadList(const std::string&) override { return list_; }
  std::optional<std::string> FindFile(const std::string& dosName) override { return dosName; }
  StartResult PlanStart(const std::string& editor, const std::string& dosPath, const std::string&) override {
    StartResult plan;
    plan.command.argv = {editor, dosPath};
    return plan;
  }
  // Launches nothing: it only keeps the argv that PlanStart built, the editor followed by the DOS
  // path.
  StartOutcome Start(const StartResult& plan) override {
    starts.push_back(plan.command.argv);
    return {};
  }
  std::vector<std::vector<std::string>> starts;  // the editor's arguments of each start

 private:
  std::vector<unsigned char> list_;
};

TEST(ScannerRegressions, EveryKeptListScansAsTheLiteralLoopDoes) {
  const auto lists = RegressionLists();
  // Without this, a folder with no lists would let the loop pass having checked nothing.
  ASSERT_FALSE(lists.empty());
  for (const fs::path& path : lists) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    for (bool held : {false, true}) {
      const auto candidates = ScanTodoList(data, held);
      EXPECT_EQ(candidates, testing::LiteralScan(data, held)) << path.filename() << " held " << held;
      // Also with the list placed in memory so that a 64-byte boundary falls at each of three places.
      for (const std::size_t seam : {data.size() / 4, data.size() / 2, data.size() / 2 + 1}) {
        // For a list of 1000 bytes the boundary falls at 250, 500 and 501. The candidates from the
        // copy point into other memory, so they match by path contents, not by address.
        const testing::PlacedList placed(data, seam);
        EXPECT_EQ(ScanTodoList(placed.bytes(), held), candidates)
            << path.filename() << " boundary at " << seam;
      }
      for (const TodoCandidate& c : candidates) EXPECT_LE(c.path.size(), 255u) << path.filename();
      // Made anew for each value of held, because starts only grows and is compared with this
      // pass's candidates alone.
      AcceptingServices services(data);
      CallUp("C:\\LOG", "EDIT", held, services);
      // An upper bound only: no candidate may lead to more than one start on average, while fewer
      // starts are accepted.
      EXPECT_LE(services.starts.size(), candidates.size()) << path.filename();
    }
  }
}

}  // namespace
}  // namespace ravelko
