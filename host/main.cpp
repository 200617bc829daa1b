// The tavrin program: the host of the interface on the principal PC.

#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view nomProduit = "TAVRIN Blanvello Pro";
constexpr std::string_view version = "1.0.1";

void afficherAide() {
  std::cout << nomProduit << " " << version << "\n"
            << "Gestion hors ligne des ateliers de blanchisserie et de pressing.\n\n"
            << "Usage : tavrin [--version | --help]\n"
            << "  --version  affiche le nom et la version du programme\n"
            << "  --help     affiche cette aide\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (option == "--version") {
    std::cout << nomProduit << " " << version << "\n";
    return 0;
  }
  if (option == "--help" || option == "-h") {
    afficherAide();
    return 0;
  }
  if (!option.empty()) {
    std::cerr << "Option inconnue : " << option << "\n";
    afficherAide();
    return 2;
  }
  std::cout << nomProduit << " " << version << "\n";
  return 0;
}
