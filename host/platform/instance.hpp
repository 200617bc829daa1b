#pragma once
//! One program per data folder: a second start finds the first one running instead of opening the
//! database twice. Programs on different data folders run side by side.

#include <cstdint>
#include "commun/resultat.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace tavrin {

class InstanceUnique {
 public:
  //! Takes the folder's lock: nullptr when another program holds it, an error when the folder or
  //! its lock file cannot be made.
  static Resultat<std::unique_ptr<InstanceUnique>> prendre(const std::filesystem::path& dossier);
  ~InstanceUnique();
  InstanceUnique(const InstanceUnique&) = delete;
  InstanceUnique& operator=(const InstanceUnique&) = delete;

  //! Publishes the bridge's port for a later start to find.
  void publierPort(unsigned short port);
  //! The port published by the program that holds the folder, if any.
  static std::optional<unsigned short> portPublie(const std::filesystem::path& dossier);

 private:
  InstanceUnique(std::filesystem::path dossier, std::intptr_t poignee)
      : dossier_(std::move(dossier)), poignee_(poignee) {}
  std::filesystem::path dossier_;
  std::intptr_t poignee_;
};

}  // namespace tavrin
