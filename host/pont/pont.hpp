#pragma once
//! The loopback bridge between the desktop window's page and the host: the interface's files from
//! the asset table, and the host's commands as POST /hote/{commande}. Nothing else on the PC can
//! use it: commands need the token drawn at each start, the Host header must name the loopback
//! address and port (no DNS rebinding), and requests from another origin are refused. The bridge
//! knows who is signed in and checks that account's permissions itself. A file the page chose goes
//! as it is to POST /hote/fichier_recu, under the same checks, and a command then names it.

#include "access/ralentisseur.hpp"
#include "commun/environnement.hpp"
#include "commun/journal_erreurs.hpp"
#include "commun/json.hpp"
#include "documents/moteur_pdf.hpp"
#include "http/serveur.hpp"
#include "lan/relais.hpp"
#include "lan/serveur_wifi.hpp"
#include "pont/preferences.hpp"
#include "store/magasin.hpp"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin {

// Kept out of this header, which every command includes: the list engine's header brings in the
// core's list rules, and a change to them would otherwise rebuild every command.
class ListesMagasin;

struct OptionsPont {
  std::filesystem::path dossierDonnees;               //!< holds preferences.json and erreurs.log
  std::filesystem::path dossierDocuments;             //!< base of the saved files
  unsigned short port = 47819;                        //!< first port tried; 0 for any free port
  std::string jeton;                                  //!< 64 hexadecimal digits; drawn when empty
  std::optional<std::filesystem::path> baseEtatWifi;  //!< base of the LAN state file; none, no file
  std::optional<std::filesystem::path> dossierDist;   //!< interface build folder served after the asset table
};

class Pont {
 public:
  Pont(Magasin& magasin, Environnement& environnement, OptionsPont options);
  ~Pont();
  Pont(const Pont&) = delete;
  Pont& operator=(const Pont&) = delete;

  //! 0 while the server is being built: a request that comes in meanwhile names no allowed host.
  unsigned short port() const { return port_; }
  const std::string& jeton() const { return options_.jeton; }
  //! The address the window opens: http://127.0.0.1:{port}/#jeton={jeton}
  std::string adresse() const;
  //! An address that opens the window once, for a browser started with it on its command line,
  //! which other users of the PC may read: http://127.0.0.1:{port}/ouvrir?code={code}. The code
  //! leads to the page with the token on its first use within a minute, never again.
  std::string adresseOuverture();
  //! The pages whose event stream is open now: the window is open while one is.
  std::size_t pagesOuvertes() const { return serveur_->fluxOuverts(); }
  //! True while the LAN server serves the team's phones.
  bool partageActif() { return serveurWifi_->runtime().serveurActif; }
  void arreter() { serveur_->arreter(); }

  //! Runs a command by name on a JSON text of arguments, with the bridge's own checks of
  //! sign-in, permission and arguments (the token and origin checks are the server's).
  http::Reponse executer(std::string_view nom, std::string_view corps);

  // What the commands share; public for the command table.
  Magasin& magasin() { return magasin_; }
  ListesMagasin& listesMagasin() { return *listesMagasin_; }
  lan::ServeurWifi& serveurWifi() { return *serveurWifi_; }
  lan::Relais& relais() { return *relais_; }
  documents::MoteurPdf& moteurPdf() { return moteurPdf_; }
  Environnement& environnement() { return environnement_; }
  const OptionsPont& options() const { return options_; }
  std::optional<json::object> compteConnecte();
  void connecter(const json::object& compte);
  void deconnecter();
  //! Tells open screens that data changed.
  void signalerChangement(std::string_view quoi);
  Preferences& preferences() { return preferences_; }
  //! Failed unlocks, per lower-cased identifiant.
  Ralentisseur& tentativesPin() { return tentativesPin_; }
  JournalErreurs& erreurs() { return erreurs_; }
  //! Serialises the read-check-write steps on accounts and on the invitations list (the team
  //! screen's commands and the LAN relay): two creations sent at once must not both pass the
  //! duplicate check, nor one list write undo another. Taken before the store, never under the
  //! LAN state's mutex.
  std::mutex& verrouEquipe() { return verrouEquipe_; }
  //! The bytes of the file last received under that reference, taken: a second call finds nothing.
  std::optional<std::string> prendreFichierRecu(std::string_view reference);
  //! The size of the received file this reference names, without taking it; nullopt when none.
  std::optional<std::uint64_t> tailleFichierRecu(std::string_view reference);
  //! The versions of the other side of the conflicts the package imports returned, by table and
  //! record id, until they are resolved (in memory: a restart forgets them): a resolution may rise
  //! above them so that the other PC takes it, never above a version only the page claims.
  void noterConflitsPaquet(const json::array& conflits);
  //! The version noted for that record's conflict, 0 when none.
  std::int64_t versionConflit(std::string_view table, std::string_view id);
  void oublierConflit(std::string_view table, std::string_view id);

 private:
  http::Decision traiter(http::Requete& requete);
  bool hoteAutorise(const http::Requete& requete) const;
  bool origineAutorisee(const http::Requete& requete) const;
  std::uint64_t limiteCorps(const http::Requete& requete) const;
  bool porteJeton(const http::Requete& requete) const;

  Magasin& magasin_;
  std::unique_ptr<ListesMagasin> listesMagasin_;
  Environnement& environnement_;
  OptionsPont options_;
  JournalErreurs erreurs_;
  Preferences preferences_;
  Ralentisseur tentativesPin_;
  std::mutex verrou_;
  std::mutex verrouEquipe_;
  std::optional<json::object> compte_;
  //! The one file waiting for its command: a newer one takes its place. A large one waits on disk.
  struct FichierRecu {
    std::string reference;
    std::string octets;
    std::shared_ptr<http::CorpsEnFichier> fichier;
  };
  std::mutex verrouFichier_;
  std::optional<FichierRecu> fichierRecu_;
  std::map<std::string, std::int64_t, std::less<>> versionsConflits_;  //!< under verrouFichier_
  //! The one opening code not yet used, and until when it is valid.
  struct CodeOuverture {
    std::string code;
    std::int64_t jusquA = 0;
  };
  std::optional<CodeOuverture> codeOuverture_;
  http::Reponse ouvrir(const http::Requete& requete);
  std::unique_ptr<lan::ServeurWifi> serveurWifi_;
  std::unique_ptr<lan::Relais> relais_;
  documents::MoteurPdf moteurPdf_;
  std::unique_ptr<http::Serveur> serveur_;
  std::atomic<unsigned short> port_{0};
};

}  // namespace tavrin
