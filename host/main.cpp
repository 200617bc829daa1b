// tavrin: the program the owner starts on the principal PC. In order: the data folder and its
// lock, the store, the bridge that serves the interface and its commands, then the window (or,
// without a display, the address printed and a wait until the program is stopped).

#include "commun/environnement.hpp"
#include "commun/fabricant.hpp"
#include "fenetre/fenetre.hpp"
#include "lan/routes.hpp"
#include "platform/dossiers.hpp"
#include "platform/instance.hpp"
#include "platform/systeme.hpp"
#include "pont/commandes.hpp"
#include "pont/pont.hpp"
#include "store/magasin.hpp"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#include <csignal>
#endif

namespace {

constexpr std::string_view nomProduit = tavrin::fabricant::produit;
constexpr std::string_view version = tavrin::fabricant::version;

void afficherAide() {
  std::cout << nomProduit << " " << version << "\n"
            << "Gestion hors ligne des ateliers de blanchisserie et de pressing.\n\n"
            << "Usage : tavrin [--sans-fenetre | --pare-feu [retirer] | --version | --help | --doc-commandes |\n"
            << "               --table-commandes | --doc-routes-wifi | --table-routes-wifi]\n"
            << "  sans option     ouvre l'application (sans écran : affiche son adresse et attend Ctrl+C)\n"
            << "  --sans-fenetre  n'ouvre pas de fenêtre : affiche l'adresse de l'application et attend l'arrêt\n"
            << "  --pare-feu      (Windows, administrateur) autorise le partage Wi-Fi dans le pare-feu ;\n"
            << "                  « --pare-feu retirer » enlève cette autorisation, « --discret » n'affiche rien\n"
            << "  --version       affiche le nom et la version du programme\n"
            << "  --help          affiche cette aide\n"
            << "  --doc-commandes affiche la documentation des commandes de l'hôte\n"
            << "  --table-commandes affiche la table des commandes en JSON (pour générer le client de l'interface)\n"
            << "  --doc-routes-wifi affiche la documentation des routes du serveur Wi-Fi\n"
            << "  --table-routes-wifi affiche la table des routes en JSON (pour générer le client des téléphones)\n\n"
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

int demarrer(bool avecFenetre) {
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
    // The running program opens its window again where the system lets a second start ask it.
    if (avecFenetre && tavrin::demanderFenetre()) return 0;
    const auto port = tavrin::InstanceUnique::portPublie(donnees);
    tavrin::informer(std::string(nomProduit) + " est déjà ouvert" +
                         (port ? " : http://127.0.0.1:" + std::to_string(*port) + "/" : std::string(".")),
                     false);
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

  if (avecFenetre && tavrin::ecranDisponible()) {
    const std::string echec = tavrin::executerFenetre(pont);
    if (!echec.empty()) throw std::runtime_error(echec);
  } else {
    tavrin::attendreArret();
  }
  return 0;
}

//! --pare-feu [retirer] [--discret]: the result is told in a window unless the installer asked.
int reglerPareFeu(const std::vector<std::string_view>& arguments) {
  const bool retirer = std::ranges::find(arguments, "retirer") != arguments.end();
  const bool discret = std::ranges::find(arguments, "--discret") != arguments.end();
  const std::string echec = tavrin::autoriserPartageDansLePareFeu(retirer);
  if (!discret) {
    tavrin::informer(!echec.empty() ? echec
                     : retirer      ? std::string("Autorisation du partage Wi-Fi retirée du pare-feu.")
                               : "Partage Wi-Fi autorisé dans le pare-feu (ports " + std::string(tavrin::portsPartage) +
                                     ", réseaux privés). Le réseau Wi-Fi de l'atelier doit être un réseau privé "
                                     "dans les paramètres de Windows.",
                     !echec.empty());
  }
  return echec.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  tavrin::rattacherConsole();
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
  if (option == "--doc-routes-wifi") {
    std::cout << tavrin::lan::documentationDesRoutes();
    return 0;
  }
  if (option == "--table-routes-wifi") {
    std::cout << tavrin::lan::tableDesRoutes();
    return 0;
  }
  if (option == "--pare-feu") return reglerPareFeu({argv + 2, argv + argc});
  if (!option.empty() && option != "--sans-fenetre") {
    std::cerr << "Option inconnue : " << option << "\n";
    afficherAide();
    return 2;
  }
  try {
    return demarrer(option != "--sans-fenetre");
  } catch (const std::exception& e) {
    // A windowed program has no console on Windows: the message gets a box of its own there.
    tavrin::informer(std::string("Erreur au démarrage de l'application TAVRIN : ") + e.what(), true);
    return 1;
  }
}
