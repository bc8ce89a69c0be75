/*
 * Looks up a program on PATH and runs it with a pipe as its standard input. The constructor starts
 * it, Write feeds the pipe, and Finish closes the pipe and collects the exit status. The process
 * id and the pipe's end are set together only after a successful start, and Finish puts both back
 * to -1, so the destructor's own call does nothing after an earlier one.
 */
#include "tools/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tools {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry in PATH stands for the current directory.
    std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                           const std::string& errorLog) {
  int pipeEnds[2];
  // Close-on-exec keeps the child from inheriting the writing end; holding it open, the child
  // would never see its input end. The copy that adddup2 makes on standard input stays open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  // The argv pointers point into these strings, so the vector must not change or go away before
  // posix_spawn returns. The path comes first, as argv[0].
  std::vector<std::string> all{path};
  all.insert(all.end(), arguments.begin(), arguments.end());
  for (std::string& argument : all) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the reading end left only to the child, a write fails once the child is gone instead of
  // blocking on a full pipe.
  close(pipeEnds[0]);
  if (spawned != 0) {
    close(pipeEnds[1]);
    return;
  }
  pid_ = pid;
  input_ = pipeEnds[1];
}

ChildProcess::~ChildProcess() {
  Finish();
}

bool ChildProcess::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  // write may take only part of the data, so the rest is offered again from where it stopped.
  while (size > 0 && input_ >= 0) {
    const ssize_t written = write(input_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return input_ >= 0;
}

bool ChildProcess::Finish() {
  // The pipe is closed before the wait: a child that reads to the end of its input would otherwise
  // never exit, and waitpid would never return.
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  if (pid_ <= 0) {
    return false;
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFSIGNALED(status)) {
    ending_ = "was killed by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  ending_ = "exited with status " + std::to_string(WEXITSTATUS(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tools
