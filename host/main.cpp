// tavrin: the program the owner starts on the principal PC. In order: the data folder and its
// lock, the store, the bridge that serves the interface and its commands, then the window (or,
// without a display, the address printed and a wait until the program is stopped).

#include "commun/environnement.hpp"
#include "fenetre/fenetre.hpp"
#include "platform/dossiers.hpp"
#include "platform/instance.hpp"
#include "platform/systeme.hpp"
#include "pont/commandes.hpp"
#include "pont/pont.hpp"
#include "store/magasin.hpp"

#include <iostream>
#include <string_view>

#ifndef _WIN32
#include <pthread.h>
#include <csignal>
#endif

namespace {

constexpr std::string_view nomProduit = "TAVRIN Blanvello Pro";
constexpr std::string_view version = "1.0.1";

void afficherAide() {
  std::cout << nomProduit << " " << version << "\n"
            << "Gestion hors ligne des ateliers de blanchisserie et de pressing.\n\n"
            << "Usage : tavrin [--version | --help | --doc-commandes | --table-commandes]\n"
            << "  sans option     ouvre l'application (sans écran : affiche son adresse et attend Ctrl+C)\n"
            << "  --version       affiche le nom et la version du programme\n"
            << "  --help          affiche cette aide\n"
            << "  --doc-commandes affiche la documentation des commandes de l'hôte\n"
            << "  --table-commandes affiche la table des commandes en JSON (pour générer le client de l'interface)\n\n"
            << "Les données sont dans " << tavrin::utf8DepuisChemin(tavrin::dossierDonnees()) << "\n";
}

//! The command table as JSON, read at build time by the generator of the interface's host client.
std::string tableDesCommandes() {
  tavrin::json::array commandes;
  for (const tavrin::CommandeHote& c : tavrin::commandesHote()) {
    tavrin::json::array arguments;
    for (const tavrin::Argument& a : c.arguments) {
      arguments.emplace_back(tavrin::json::object{
          {"nom", a.nom}, {"type", tavrin::nomTypeArgument(a.type)}, {"obligatoire", a.obligatoire}, {"role", a.role}});
    }
    commandes.emplace_back(tavrin::json::object{{"nom", c.nom},
                                                {"description", c.description},
                                                {"acces", tavrin::nomAcces(c.acces)},
                                                {"resultat", c.resultat},
                                                {"arguments", std::move(arguments)}});
  }
  return tavrin::json::serialize(tavrin::json::object{{"commandes", std::move(commandes)}}) + "\n";
}

int demarrer() {
#ifndef _WIN32
  // SIGINT and SIGTERM are awaited by the main thread alone; the server threads started below
  // inherit the blocked mask. A peer that leaves mid-write must not kill the program either.
  sigset_t signaux;
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGINT);
  sigaddset(&signaux, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
#endif
  tavrin::releverLimiteDescripteurs();
  const std::filesystem::path donnees = tavrin::dossierDonnees();
  auto prise = tavrin::InstanceUnique::prendre(donnees);
  if (!prise) throw std::runtime_error(prise.erreur());
  std::unique_ptr<tavrin::InstanceUnique> instance = std::move(prise).valeur();
  if (!instance) {
    const auto port = tavrin::InstanceUnique::portPublie(donnees);
    std::cout << nomProduit << " est déjà ouvert"
              << (port ? " : http://127.0.0.1:" + std::to_string(*port) + "/" : std::string(".")) << std::endl;
    return 0;
  }

  tavrin::EnvironnementSysteme environnement;
  auto magasin = tavrin::Magasin::ouvrir(donnees, environnement);
  if (!magasin) throw std::runtime_error(magasin.erreur());
  // The LAN state file goes beside the data folder's base, as on Windows under LOCALAPPDATA; the
  // interface's build folder next to the program's working folder is the last place files are read.
  tavrin::Pont pont(*magasin.valeur(), environnement,
                    {donnees, tavrin::dossierDocuments(), 47819, {}, tavrin::baseDonneesLocales(), "../dist"});
  instance->publierPort(pont.port());
  std::cout << nomProduit << " : " << pont.adresse() << std::endl;

  if (tavrin::ecranDisponible()) {
    const std::string echec = tavrin::executerFenetre(pont.adresse());
    if (!echec.empty()) throw std::runtime_error(echec);
  } else {
    tavrin::attendreArret();
  }
  return 0;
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
  if (option == "--doc-commandes") {
    std::cout << tavrin::documentationDesCommandes();
    return 0;
  }
  if (option == "--table-commandes") {
    std::cout << tableDesCommandes();
    return 0;
  }
  if (!option.empty()) {
    std::cerr << "Option inconnue : " << option << "\n";
    afficherAide();
    return 2;
  }
  try {
    return demarrer();
  } catch (const std::exception& e) {
    std::cerr << "Erreur au démarrage de l'application TAVRIN : " << e.what() << std::endl;
    return 1;
  }
}
