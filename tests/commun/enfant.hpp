#pragma once
//! A child process whose standard output the test reads: the crash tests kill such children at
//! chosen moments.

#include <spawn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tavrin::test {

//! Starts the program with the arguments; returns its pid and the reading end of its standard output.
inline std::pair<pid_t, int> lancerEnfant(std::string programme, std::vector<std::string> arguments) {
  int tube[2];
  if (pipe(tube) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, tube[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, tube[0]);
  std::vector<char*> argv{programme.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int code = posix_spawn(&pid, programme.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(tube[1]);
  if (code != 0) throw std::runtime_error("posix_spawn");
  return {pid, tube[0]};
}

}  // namespace tavrin::test
