// Whether a display answers, against real servers: a private Xvfb (live, asked for a screen it
// lacks, stopped), a display number nobody serves, and sockets that take connections but never
// answer.
#include "platform/programs/display_answer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/app/xvfb_server.h"
#include "tests/support/mute_socket.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Well above the deadlines given below, so that only a hang fails it.
constexpr auto kBound = std::chrono::seconds(5);

class DisplayAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::XvfbServer::Available())
      GTEST_SKIP() << testing::XvfbServer::kProgram << " is not installed";
    ASSERT_FALSE(live_.display().empty()) << "Xvfb did not start";
    ASSERT_FALSE(stopped_.display().empty()) << "Xvfb did not start";
    stopped_.Stop();
    ASSERT_FALSE(muteX11_.display().empty()) << "no free display number";
    ASSERT_TRUE(muteWayland_.listening());
    // As on a desktop, where the window manager is a client: a server whose last client leaves
    // resets, and may turn away the next question while it does.
    desktopClient_.emplace(DisplayQuestion::ToX11(live_.display().c_str()));
    ASSERT_EQ(desktopClient_->Await(Clock::now() + kBound), DisplayAnswer::kAnswers);
  }

  const testing::XvfbServer live_;
  const testing::XvfbServer stopped_;
  const testing::MuteSocket muteX11_ = testing::MuteSocket::X11Display();
  const testing::TempDir dir_;
  const std::string muteWaylandPath_ = (dir_.path() / "mute-wayland").string();
  const testing::MuteSocket muteWayland_ = testing::MuteSocket::AtPath(muteWaylandPath_);
  std::optional<DisplayQuestion> desktopClient_;
};

TEST_F(DisplayAnswerTest, EachWayADisplayAnswersOrNotWithinTheDeadline) {
  struct Case {
    const char* what;
    bool wayland;
    std::optional<std::string> name;  // nullopt: null
    DisplayAnswer answer;
  };
  const Case cases[] = {
      {"a live server", false, live_.display(), DisplayAnswer::kAnswers},
      {"its screen 0 named", false, live_.display() + ".0", DisplayAnswer::kAnswers},
      {"a screen it lacks", false, live_.display() + ".1", DisplayAnswer::kNoScreen},
      {"no server at that number", false, ":6099", DisplayAnswer::kNoServer},
      {"a socket nobody serves", false, muteX11_.display(), DisplayAnswer::kSilent},
      {"a stopped server", false, stopped_.display(), DisplayAnswer::kSilent},
      {"X11 unset", false, std::nullopt, DisplayAnswer::kNotNamed},
      {"X11 empty", false, "", DisplayAnswer::kNotNamed},
      {"no compositor there", true, (dir_.path() / "nothing-here").string(), DisplayAnswer::kNoServer},
      {"a mute Wayland socket", true, muteWaylandPath_, DisplayAnswer::kSilent},
      {"Wayland empty", true, "", DisplayAnswer::kNotNamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* name = c.name ? c.name->c_str() : nullptr;
    const auto began = Clock::now();
    const DisplayDeadline deadline = began + milliseconds(500);
    EXPECT_EQ(c.wayland ? WaylandAnswer(name, deadline) : X11Answer(name, deadline), c.answer);
    EXPECT_LT(Clock::now() - began, kBound);
  }
}

// A silent display is waited for once in a process: asked again, even with a whole deadline, it is
// silent at once.
TEST_F(DisplayAnswerTest, ASilentDisplayIsNotWaitedForTwice) {
  const DisplayDeadline deadline = Clock::now() + milliseconds(300);
  ASSERT_EQ(X11Answer(muteX11_.display().c_str(), deadline), DisplayAnswer::kSilent);
  const auto began = Clock::now();
  EXPECT_EQ(X11Answer(muteX11_.display().c_str(), began + kDisplayAnswerTime), DisplayAnswer::kSilent);
  EXPECT_LT(Clock::now() - began, kDisplayAnswerTime / 2);
}

// Questions put together are answered together: a live server's answer is there when a mute
// compositor asked first has used up the whole deadline.
TEST_F(DisplayAnswerTest, QuestionsPutTogetherShareOneDeadline) {
  const DisplayDeadline deadline = Clock::now() + milliseconds(500);
  DisplayQuestion wayland = DisplayQuestion::ToWayland(muteWaylandPath_.c_str());
  DisplayQuestion x11 = DisplayQuestion::ToX11(live_.display().c_str());
  EXPECT_EQ(wayland.Await(deadline), DisplayAnswer::kSilent);
  ASSERT_GE(Clock::now(), deadline);
  EXPECT_EQ(x11.Await(deadline), DisplayAnswer::kAnswers);
  EXPECT_EQ(x11.Await(deadline), DisplayAnswer::kAnswers) << "asked again, the same answer";
}

// A display that answered keeps the question's connection while the question lives, so a server
// with no other client does not reset when another client leaves (the window's own connection
// would otherwise be turned away in the reset). A reset forgets every atom: one made by a client
// that has left is still there only if the server did not reset.
// A client turned away while the server resets tries again (for 2 s at most).
xcb_atom_t AtomNamed(const std::string& display, bool make) {
  constexpr char kName[] = "RAVELKO_TEST_SURVIVES";
  for (int attempt = 0; attempt < 200; ++attempt) {
    xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
    xcb_intern_atom_reply_t* reply =
        xcb_connection_has_error(x) != 0
            ? nullptr
            : xcb_intern_atom_reply(x, xcb_intern_atom(x, make ? 0 : 1, sizeof kName - 1, kName), nullptr);
    const bool answered = reply != nullptr;
    const xcb_atom_t atom = answered ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    xcb_disconnect(x);
    if (answered) return atom;
    std::this_thread::sleep_for(milliseconds(10));
  }
  ADD_FAILURE() << "no connection to " << display;
  return XCB_ATOM_NONE;
}

TEST(DisplayAnswerKept, AnAnsweredQuestionKeepsALoneServerFromResetting) {
  if (!testing::XvfbServer::Available()) GTEST_SKIP() << testing::XvfbServer::kProgram << " is not installed";
  const testing::XvfbServer alone;
  ASSERT_FALSE(alone.display().empty()) << "Xvfb did not start";
  {
    DisplayQuestion question = DisplayQuestion::ToX11(alone.display().c_str());
    ASSERT_EQ(question.Await(Clock::now() + kBound), DisplayAnswer::kAnswers);
    ASSERT_NE(AtomNamed(alone.display(), true), xcb_atom_t{XCB_ATOM_NONE});
    EXPECT_NE(AtomNamed(alone.display(), false), xcb_atom_t{XCB_ATOM_NONE}) << "the server reset";
  }
  // The question gone, the server is alone again: the next client to leave resets it.
  ASSERT_NE(AtomNamed(alone.display(), true), xcb_atom_t{XCB_ATOM_NONE});
  EXPECT_EQ(AtomNamed(alone.display(), false), xcb_atom_t{XCB_ATOM_NONE}) << "a lone server resets";
}

// A compositor's connection handed down in WAYLAND_SOCKET is left for the window: the question
// counts it as an answer and neither takes the variable nor uses the socket (libwayland would take
// both, and the window would find neither).
TEST(DisplayAnswerHandedDown, AHandedDownWaylandSocketIsLeftAlone) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const std::string fd = std::to_string(pair[1]);
  ASSERT_EQ(::setenv("WAYLAND_SOCKET", fd.c_str(), 1), 0);
  const DisplayDeadline deadline = Clock::now() + milliseconds(500);
  EXPECT_EQ(WaylandAnswer(nullptr, deadline), DisplayAnswer::kAnswers);
  const char* left = std::getenv("WAYLAND_SOCKET");
  EXPECT_TRUE(left != nullptr && left == fd) << "the variable is still there";
  ::unsetenv("WAYLAND_SOCKET");
  ASSERT_EQ(::fcntl(pair[0], F_SETFL, O_NONBLOCK), 0);
  char byte = 0;
  EXPECT_EQ(::read(pair[0], &byte, 1), -1) << "nothing was written to the compositor's end";
  EXPECT_EQ(errno, EAGAIN);
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace ravelko
