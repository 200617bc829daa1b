// A child process for the crash test: saves (some with a payment), modifies and deletes records
// in a loop until it is killed, and reports on standard output each operation it is about to start ("I") and each one
// that returned ("S id version", "D id").
// Usage: ecrivain_enfant <dossier> <préfixe> <graine>

#include "commun/environnement.hpp"
#include "store/magasin.hpp"

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

void signaler(const std::string& ligne) {
  const std::string texte = ligne + "\n";
  std::size_t ecrit = 0;
  while (ecrit < texte.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, texte.data() + ecrit, texte.size() - ecrit);
    if (n <= 0) _exit(3);
    ecrit += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  tavrin::EnvironnementSysteme environnement;
  auto ouvert = tavrin::Magasin::ouvrir(argv[1], environnement);
  if (!ouvert) return 1;
  auto magasin = std::move(ouvert).valeur();
  const std::string prefixe = argv[2];
  std::mt19937 hasard(static_cast<unsigned>(std::stoul(argv[3])));
  std::vector<std::string> miens;
  constexpr std::string_view table = "depots_tickets_linge";
  for (int n = 0;; ++n) {
    const unsigned tirage = hasard() % 10;
    if (tirage == 0) {
      // A ticket with its advance: the ticket and its cash-book movement commit together. Kept
      // out of the records the loop deletes, since money received is never deleted.
      const std::string id = prefixe + "-" + std::to_string(n);
      signaler("I " + id);
      tavrin::json::object ticket{{"id", id}, {"designation", "payé"}, {"quantite", n + 1}, {"prix_unitaire", 1000}};
      ticket["paiements"] =
          tavrin::json::array{tavrin::json::object{{"id", id + "-p"}, {"montant", 500}, {"mode", "Espèces"}}};
      auto fiche = magasin->enregistrerFiche(table, ticket, "enfant");
      if (!fiche) return 1;
      signaler("S " + id + " " + std::to_string(fiche->at("version_enregistrement").as_int64()));
    } else if (tirage < 6 || miens.empty()) {
      const std::string id = prefixe + "-" + std::to_string(n);
      signaler("I " + id);
      auto fiche = magasin->enregistrerFiche(
          table, tavrin::json::object{{"id", id}, {"designation", "lot " + std::to_string(n)}, {"quantite", n}},
          "enfant");
      if (!fiche) return 1;
      miens.push_back(id);
      signaler("S " + id + " " + std::to_string(fiche->at("version_enregistrement").as_int64()));
    } else if (tirage < 9) {
      const std::string& id = miens[hasard() % miens.size()];
      signaler("I " + id);
      auto fiche = magasin->enregistrerFiche(table, tavrin::json::object{{"id", id}, {"quantite", n}}, "enfant");
      if (!fiche) return 1;
      signaler("S " + id + " " + std::to_string(fiche->at("version_enregistrement").as_int64()));
    } else {
      const std::size_t rang = hasard() % miens.size();
      const std::string id = miens[rang];
      miens.erase(miens.begin() + static_cast<std::ptrdiff_t>(rang));
      signaler("I " + id);
      if (!magasin->supprimerFiches(table, tavrin::json::array{id}, "enfant")) return 1;
      signaler("D " + id);
    }
  }
}
