// The watch over the Wayland connection, against a stand-in compositor: a socket of the test's own
// that the program's connection is made to (by its name, or handed over as a launching compositor
// does) and that the test closes. Each case runs in a child process, which the watch may end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/hosts/sdl/sdl_native.h"
#include "platform/hosts/sdl/sdl_wayland_watch.h"

namespace {

enum class Connection { Named, HandedOver };

// Makes the program's connection to a compositor of the test's own and returns the compositor's
// end of it. The environment then names it as a session would.
int ConnectToCompositor(Connection kind) {
  if (kind == Connection::HandedOver) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
      _exit(10);
    }
    setenv("WAYLAND_SOCKET", std::to_string(ends[0]).c_str(), 1);
    return ends[1];
  }
  char folder[] = "/tmp/wayland-watch-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    _exit(10);
  }
  setenv("XDG_RUNTIME_DIR", folder, 1);
  setenv("WAYLAND_DISPLAY", "compositor", 1);
  unsetenv("WAYLAND_SOCKET");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/compositor", folder);
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  const int program = socket(AF_UNIX, SOCK_STREAM, 0);
  const auto* name = reinterpret_cast<const sockaddr*>(&address);
  if (bind(listening, name, sizeof address) != 0 || listen(listening, 1) != 0 ||
      connect(program, name, sizeof address) != 0) {
    _exit(10);
  }
  const int compositor = accept(listening, nullptr, nullptr);
  close(listening);
  unlink(address.sun_path);
  rmdir(folder);
  return compositor;
}

void Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Longer than the time the watch leaves a program to end by itself.
constexpr int kLongerThanTheGrace = 2500;

// The program's connection is watched, then its compositor goes away while the program is stuck
// where nothing of its own can see it.
[[noreturn]] void StuckWhenTheCompositorGoes(Connection kind) {
  const int compositor = ConnectToCompositor(kind);
  sdl_host::NoteWaylandSocket();
  sdl_host::WatchWaylandConnection();
  const bool closedBefore = sdl_host::WaylandSocketClosed();
  close(compositor);
  if (closedBefore || !sdl_host::WaylandSocketClosed()) {
    _exit(11);
  }
  // Far longer than the watch takes; a program still here has been left stuck.
  Sleep(10 * kLongerThanTheGrace);
  _exit(12);
}

// Matches standard error holding exactly the one line about the lost display.
constexpr const char* kOneLine = "^[^\n]*: lost the connection to the display [^\n]*\n$";

class SdlWaylandWatchTest : public ::testing::TestWithParam<Connection> {};

TEST_P(SdlWaylandWatchTest, EndsAProgramStuckAfterTheCompositorWent) {
  EXPECT_EXIT(StuckWhenTheCompositorGoes(GetParam()), ::testing::ExitedWithCode(1), kOneLine);
}

INSTANTIATE_TEST_SUITE_P(Connections, SdlWaylandWatchTest,
                         ::testing::Values(Connection::Named, Connection::HandedOver),
                         [](const ::testing::TestParamInfo<Connection>& connection) {
                           return connection.param == Connection::Named ? "Named" : "HandedOver";
                         });

// The program sees the loss itself and begins its own end, which takes longer than the watch
// waits: the watch does not report it a second time.
TEST(SdlWaylandWatchOwnEndTest, LeavesTheLineToAProgramEndingByItself) {
  EXPECT_EXIT(
      {
        const int compositor = ConnectToCompositor(Connection::Named);
        sdl_host::WatchWaylandConnection();
        std::atexit([] { Sleep(kLongerThanTheGrace); });
        close(compositor);
        sdl_host::EndOnDisplayLoss("");
      },
      ::testing::ExitedWithCode(1), kOneLine);
}

// A watch stopped before the display is closed leaves the program to run on and end as it will.
TEST(SdlWaylandWatchStopTest, StoppedWatchLetsTheProgramRunOn) {
  EXPECT_EXIT(
      {
        const int compositor = ConnectToCompositor(Connection::Named);
        sdl_host::WatchWaylandConnection();
        sdl_host::StopWatchingWaylandConnection();
        close(compositor);
        Sleep(kLongerThanTheGrace);
        std::fputs("ran on\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^ran on\n$");
}

}  // namespace
