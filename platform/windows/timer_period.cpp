// The Windows executables hold a 1-ms timer period for as long as they run, so that the
// multimedia timer behind their millisecond clock counts every millisecond. A static object takes
// it before WinMain and gives it back when the process exits, whichever way it returns.
#include "platform/api/win32.h"

namespace {

class TimerPeriod {
 public:
  TimerPeriod() : held_(timeBeginPeriod(kPeriod) == TIMERR_NOERROR) {}
  ~TimerPeriod() {
    if (held_) {
      timeEndPeriod(kPeriod);
    }
  }
  TimerPeriod(const TimerPeriod&) = delete;
  TimerPeriod& operator=(const TimerPeriod&) = delete;

 private:
  static constexpr UINT kPeriod = 1;
  bool held_;
};

const TimerPeriod kTimerPeriod;

}  // namespace
