// A program started with arguments (no shell in between) whose standard input we write.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace tools {

// The full path of a program found on PATH, or empty.
std::string FindOnPath(const std::string& program);

class ChildProcess {
 public:
  // Starts the program; Running() says whether that worked.
  ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
               const std::string& errorLog);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Writes all of it to the program's standard input; false once the program stopped reading.
  bool Write(const void* data, std::size_t size);
  // Closes its standard input and waits; true when it exited with status 0.
  bool Finish();
  // How the finished program ended: "exited with status N" or "was killed by signal N".
  std::string Ending() const { return ending_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string ending_;
};

}  // namespace tools
