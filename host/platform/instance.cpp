/*
 * Keeps one running program per data folder by holding an exclusive lock on a file inside it, and
 * lets a later start find the first program's port through a second file. prendre creates the
 * folder, then returns an owning object, a null pointer when another process holds the lock, or an
 * error. The holder calls publierPort once its server listens. On destruction it deletes the port
 * file before it releases the lock. The native handle is kept as an intptr_t on both platforms.
 */
#include "platform/instance.hpp"

#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace tavrin {

Resultat<std::unique_ptr<InstanceUnique>> InstanceUnique::prendre(const std::filesystem::path& dossier) {
  std::error_code erreur;
  std::filesystem::create_directories(dossier, erreur);
  if (erreur) return Erreur{"création du dossier " + dossier.string() + " impossible : " + erreur.message()};
  const std::filesystem::path verrou = dossier / "instance.verrou";
#ifdef _WIN32
  // No sharing: a second CreateFileW on the same file fails while the first program runs.
  HANDLE poignee = CreateFileW(verrou.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (poignee == INVALID_HANDLE_VALUE) {
    // A sharing violation means another process has the file open: this is no error, just no
    // instance for this start.
    if (GetLastError() == ERROR_SHARING_VIOLATION) return std::unique_ptr<InstanceUnique>();
    return Erreur{"verrou du dossier " + dossier.string() + " impossible"};
  }
  return std::unique_ptr<InstanceUnique>(new InstanceUnique(dossier, reinterpret_cast<std::intptr_t>(poignee)));
#else
  const int fd = ::open(verrou.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Erreur{"verrou du dossier " + dossier.string() + " impossible : " + std::strerror(errno)};
  // The lock goes with the process: a crash releases it, no stale file can block a restart.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::unique_ptr<InstanceUnique>();
  }
  return std::unique_ptr<InstanceUnique>(new InstanceUnique(dossier, fd));
#endif
}

InstanceUnique::~InstanceUnique() {
  std::error_code ignore;
  std::filesystem::remove(dossier_ / "instance.port", ignore);
#ifdef _WIN32
  CloseHandle(reinterpret_cast<HANDLE>(poignee_));
#else
  ::close(static_cast<int>(poignee_));
#endif
}

void InstanceUnique::publierPort(unsigned short port) {
  std::ofstream(dossier_ / "instance.port", std::ios::trunc) << port << "\n";
}

std::optional<unsigned short> InstanceUnique::portPublie(const std::filesystem::path& dossier) {
  std::ifstream entree(dossier / "instance.port");
  unsigned port = 0;
  // A missing file, unreadable text, zero, or a value above 65535 all count as no port.
  if (entree >> port && port > 0 && port < 65536) return static_cast<unsigned short>(port);
  return std::nullopt;
}

}  // namespace tavrin
