#include "platform/places/user_home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/scoped_env.h"

namespace ravelko {
namespace {

TEST(UserHome, HomeAsItStandsElseThePasswordDatabases) {
  const struct {
    std::optional<std::string> home;
    std::optional<std::string> expected;  // nullopt: the password database's
  } rows[] = {
      {"/srv/someone", "/srv/someone"},
      {"relative/home", "relative/home"},  // as Wine takes it; the prefix is made absolute later
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.home.value_or("(unset)"));
    testing::ScopedEnv home("HOME", row.home);
    EXPECT_EQ(UserHome(), row.expected.value_or(PasswordDatabaseHome(::getuid())));
  }
}

}  // namespace
}  // namespace ravelko
