#pragma once
//! A fresh folder under the system's temporary folder, removed with its content at the end.

#include <filesystem>
#include <random>
#include <string>

namespace tavrin::test {

class DossierTemporaire {
 public:
  DossierTemporaire() {
    std::random_device source;
    chemin_ =
        std::filesystem::temp_directory_path() / ("tavrin-test-" + std::to_string(source()) + std::to_string(source()));
    std::filesystem::create_directories(chemin_);
  }
  ~DossierTemporaire() {
    std::error_code ignore;
    std::filesystem::remove_all(chemin_, ignore);
  }
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  const std::filesystem::path& chemin() const { return chemin_; }

 private:
  std::filesystem::path chemin_;
};

}  // namespace tavrin::test
