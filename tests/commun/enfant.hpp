#pragma once
//! A child process whose standard output the test reads: the crash tests kill such children at
//! chosen moments.

#include <spawn.h>
#include <unistd.h>

#include <cstdint>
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

//! The port a child prints on its first line ("PORT {n}"), read from its output; 0 when it printed
//! something else or closed its output first.
inline std::uint16_t lirePortEnfant(int lecture) {
  std::string sortie;
  char tampon[64];
  for (ssize_t n; sortie.find('\n') == std::string::npos && (n = read(lecture, tampon, sizeof tampon)) > 0;) {
    sortie.append(tampon, static_cast<std::size_t>(n));
  }
  close(lecture);
  return sortie.rfind("PORT ", 0) == 0 ? static_cast<std::uint16_t>(std::stoi(sortie.substr(5))) : 0;
}

}  // namespace tavrin::test
