#include "pont/pont.hpp"

#include "actifs/table.hpp"
#include "commun/crypto.hpp"
#include "commun/lecture.hpp"
#include "documents/document.hpp"
#include "pont/commandes.hpp"
#include "store/enveloppe.hpp"
#include "workspace/listes_magasin.hpp"

namespace tavrin {

namespace {

constexpr std::string_view politiqueContenu =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self' http://127.0.0.1:* http://localhost:*";

// The window and its event stream need a handful; the cap is the LAN side's too, held apart.
constexpr int maxConnexionsPont = 64;
// Another local program may open connections without the token: it never takes these.
constexpr int connexionsReserveesAuJeton = 16;
// The largest the page sends is a file to save (a long statement's PDF, in Base64).
constexpr std::uint64_t maxCorpsPont = 32 * 1'048'576;
// A chosen file, as it is on disk: years of a shop's backup, one byte per line, run to hundreds of Mio.
constexpr std::uint64_t maxCorpsFichierRecu = 1024 * 1'048'576;
constexpr std::string_view routeFichierRecu = "/hote/fichier_recu";
// Long enough for a browser to start on a slow PC; the code is spent on first use anyway.
constexpr std::int64_t dureeCodeOuverture = 60'000;

http::Reponse refus(int code, std::string_view message) {
  return {
      code, "application/json; charset=utf-8", json::serialize(json::object{{"ok", false}, {"erreur", message}}), {}};
}

}  // namespace

Pont::Pont(Magasin& magasin, Environnement& environnement, OptionsPont options)
    : magasin_(magasin),
      listesMagasin_(std::make_unique<ListesMagasin>(magasin_)),
      environnement_(environnement),
      options_(std::move(options)),
      erreurs_(options_.dossierDonnees.empty() ? std::nullopt : std::optional(options_.dossierDonnees / "erreurs.log"),
               environnement_),
      preferences_(options_.dossierDonnees / "preferences.json", environnement_, erreurs_) {
  if (options_.jeton.empty()) options_.jeton = jetonAleatoire();
  if (!options_.dossierDonnees.empty()) http::effacerCorpsEnFichierRestes(options_.dossierDonnees);
  magasin_.signalerErreursA(&erreurs_);
  moteurPdf_.signalerErreursA(&erreurs_);
  serveurWifi_ = std::make_unique<lan::ServeurWifi>(
      std::make_shared<lan::WifiRuntime>(environnement_, options_.baseEtatWifi, &erreurs_),
      lan::FichiersInterface{[](std::string_view chemin) { return actifs::lire(chemin); }, options_.dossierDist});
  relais_ = std::make_unique<lan::Relais>(magasin_, *serveurWifi_, erreurs_, verrouEquipe_,
                                          [this](std::string_view quoi) { signalerChangement(quoi); });
  // Phones print and share the same PDFs as the PC: the server stops before the engine goes.
  serveurWifi_->runtime().rendrePdf = [this](const json::object& document) {
    return moteurPdf_.rendre(construireDescriptionPdf(document));
  };
  const bool portFixe = options_.port != 0;
  serveur_ = std::make_unique<http::Serveur>(
      "127.0.0.1", options_.port, portFixe ? 10 : 0, true, [this](http::Requete& r) { return traiter(r); }, 4,
      std::chrono::seconds(15),
      [this](std::string_view contexte, std::string_view message) {
        erreurs_.noter("pont " + std::string(contexte), message);
      },
      http::Limites{.connexions = maxConnexionsPont,
                    .connexionsParAdresse = maxConnexionsPont,
                    .corps = maxCorpsPont,
                    .porteJeton = [this](const http::Requete& r) { return porteJeton(r); },
                    .reserveesAuJeton = connexionsReserveesAuJeton,
                    // Every request with a body is the page's, with the token: another program
                    // sends none, so it can neither hold memory nor keep a body that never ends.
                    .corpsSansJeton = 0,
                    .refusSansJeton = "Jeton du programme manquant ou invalide.",
                    .corpsPour = [this](const http::Requete& r) { return limiteCorps(r); },
                    .dossierGrandsCorps = options_.dossierDonnees});
  port_ = serveur_->port();
}

Pont::~Pont() {
  serveur_->arreter();
  serveurWifi_->arreter();
  relais_.reset();  // its thread and the store's observer go before what they use
}

std::string Pont::adresse() const { return "http://127.0.0.1:" + std::to_string(port()) + "/#jeton=" + options_.jeton; }

std::string Pont::adresseOuverture() {
  std::lock_guard verrou(verrou_);
  codeOuverture_ = CodeOuverture{jetonAleatoire(), environnement_.maintenantMs() + dureeCodeOuverture};
  return "http://127.0.0.1:" + std::to_string(port()) + "/ouvrir?code=" + codeOuverture_->code;
}

http::Reponse Pont::ouvrir(const http::Requete& requete) {
  std::lock_guard verrou(verrou_);
  const bool valide = codeOuverture_ && environnement_.maintenantMs() <= codeOuverture_->jusquA &&
                      egauxEnTempsConstant(requete.parametre("code").value_or(""), codeOuverture_->code);
  if (!valide) {
    return {403,
            "text/plain; charset=utf-8",
            "Lien d'ouverture expiré ou déjà utilisé : relancez TAVRIN Blanvello Pro depuis le menu Démarrer.",
            {}};
  }
  codeOuverture_.reset();
  // The token goes in the fragment, which no request carries; nothing of this answer is kept.
  return {303,
          "text/plain; charset=utf-8",
          {},
          {{"Location", "/#jeton=" + options_.jeton}, {"Referrer-Policy", "no-referrer"}}};
}

bool Pont::hoteAutorise(const http::Requete& requete) const {
  if (this->port() == 0) return false;  // the server is still being built
  const std::string port = std::to_string(this->port());
  const std::string_view hote = requete.entete("host");
  return hote == "127.0.0.1:" + port || hote == "localhost:" + port;
}

bool Pont::origineAutorisee(const http::Requete& requete) const {
  if (requete.entete("sec-fetch-site") == "cross-site") return false;
  const std::string_view origine = requete.entete("origin");
  if (origine.empty()) return true;
  const std::string port = std::to_string(this->port());
  return origine == "http://127.0.0.1:" + port || origine == "http://localhost:" + port;
}

bool Pont::porteJeton(const http::Requete& requete) const {
  return egauxEnTempsConstant(requete.entete("x-tavrin-jeton"), options_.jeton) ||
         egauxEnTempsConstant(requete.parametre("jeton").value_or(""), options_.jeton);
}

std::uint64_t Pont::limiteCorps(const http::Requete& requete) const {
  // Only the page itself may send a whole file (to disk): the larger bound needs every check the
  // route will make, from the header alone.
  const bool fichier = requete.methode == "POST" && requete.chemin == routeFichierRecu && hoteAutorise(requete) &&
                       origineAutorisee(requete) &&
                       egauxEnTempsConstant(requete.entete("x-tavrin-jeton"), options_.jeton);
  return fichier ? maxCorpsFichierRecu : maxCorpsPont;
}

std::optional<std::uint64_t> Pont::tailleFichierRecu(std::string_view reference) {
  std::lock_guard verrou(verrouFichier_);
  if (!fichierRecu_ || reference.empty() || !egauxEnTempsConstant(reference, fichierRecu_->reference)) {
    return std::nullopt;
  }
  if (!fichierRecu_->fichier) return fichierRecu_->octets.size();
  std::error_code erreur;
  const std::uintmax_t taille = std::filesystem::file_size(fichierRecu_->fichier->chemin(), erreur);
  return erreur ? std::nullopt : std::optional<std::uint64_t>(taille);
}

std::optional<std::string> Pont::prendreFichierRecu(std::string_view reference) {
  std::lock_guard verrou(verrouFichier_);
  if (!fichierRecu_ || reference.empty() || !egauxEnTempsConstant(reference, fichierRecu_->reference)) {
    return std::nullopt;
  }
  FichierRecu recu = std::move(*fichierRecu_);
  fichierRecu_.reset();
  if (recu.fichier) return recu.fichier->lire();
  return std::move(recu.octets);
}

void Pont::noterConflitsPaquet(const json::array& conflits) {
  std::lock_guard verrou(verrouFichier_);
  // The dialog keeps the conflicts of earlier imports beside the new ones: so does this list.
  for (const json::value& conflit : conflits) {
    const json::object* c = conflit.if_object();
    const json::value* distant = c != nullptr ? c->if_contains("distant") : nullptr;
    if (distant == nullptr || !distant->is_object()) continue;
    const std::optional<std::int64_t> version =
        entierPositif(distant->get_object().if_contains("version_enregistrement"));
    if (!version) continue;
    std::int64_t& notee =
        versionsConflits_[std::string(texteOu(*c, "table")) + ":" + texteOu(distant->get_object(), "id")];
    notee = std::max(notee, std::min<std::int64_t>(*version, versionMax));
  }
}

std::int64_t Pont::versionConflit(std::string_view table, std::string_view id) {
  std::lock_guard verrou(verrouFichier_);
  const auto trouvee = versionsConflits_.find(std::string(table) + ":" + std::string(id));
  return trouvee == versionsConflits_.end() ? 0 : trouvee->second;
}

void Pont::oublierConflit(std::string_view table, std::string_view id) {
  std::lock_guard verrou(verrouFichier_);
  versionsConflits_.erase(std::string(table) + ":" + std::string(id));
}

http::Decision Pont::traiter(http::Requete& requete) {
  if (!hoteAutorise(requete)) return {refus(403, "Adresse refusée : le programme ne répond qu'à lui-même."), false};
  if (!origineAutorisee(requete)) return {refus(403, "Origine refusée."), false};
  if (!requete.cheminPropre()) return {http::Reponse{404, "text/plain", "Not Found", {}}, false};

  constexpr std::string_view prefixe = "/hote/";
  if (requete.chemin.rfind(prefixe, 0) == 0) {
    const std::string_view nom = std::string_view(requete.chemin).substr(prefixe.size());
    if (nom == "evenements" && requete.methode == "GET") {
      // An EventSource cannot send headers: this one route takes the token from its query.
      if (!egauxEnTempsConstant(requete.parametre("jeton").value_or(""), options_.jeton)) {
        return {refus(403, "Jeton du programme manquant ou invalide."), false};
      }
      return {http::Reponse{200, "text/event-stream", {}, {}}, true};
    }
    if (requete.methode != "POST") return {refus(405, "Méthode non autorisée."), false};
    if (!egauxEnTempsConstant(requete.entete("x-tavrin-jeton"), options_.jeton)) {
      return {refus(403, "Jeton du programme manquant ou invalide."), false};
    }
    if (requete.chemin == routeFichierRecu) {
      // The bytes stay here, unread, until a command names them; the previous file, never used, goes.
      std::string reference = jetonAleatoire();
      {
        std::lock_guard verrou(verrouFichier_);
        fichierRecu_ = FichierRecu{reference, std::move(requete.corps), std::move(requete.corpsEnFichier)};
      }
      return {http::Reponse{200,
                            "application/json; charset=utf-8",
                            json::serialize(json::object{{"ok", true}, {"reference", reference}}),
                            {}},
              false};
    }
    const CommandeHote* commande = commandeHote(nom);
    if (commande != nullptr && commande->lourde) {
      return {
          {}, false, [this, nom = std::string(nom), corps = std::move(requete.corps)] { return executer(nom, corps); }};
    }
    return {executer(nom, requete.corps), false};
  }

  if (requete.methode != "GET" && requete.methode != "HEAD") {
    return {http::Reponse{405, "text/plain", "Method Not Allowed", {}}, false};
  }
  if (requete.chemin == "/ouvrir") return {ouvrir(requete), false};
  const std::string chemin = requete.chemin == "/" ? "/index.html" : requete.chemin;
  std::optional<std::string> contenu = actifs::lire(chemin);
  if (!contenu) return {http::Reponse{404, "text/plain", "Not Found", {}}, false};
  http::Reponse reponse{200, std::string(http::typeMime(chemin)), std::move(*contenu), {}};
  reponse.entetes = {{"Content-Security-Policy", std::string(politiqueContenu)}, {"X-Content-Type-Options", "nosniff"}};
  return {std::move(reponse), false};
}

http::Reponse Pont::executer(std::string_view nom, std::string_view corps) {
  const CommandeHote* commande = commandeHote(nom);
  if (commande == nullptr) return refus(404, "Commande inconnue : « " + std::string(nom) + " ».");
  json::value arguments = json::object();
  if (!corps.empty()) {
    const std::optional<json::value> lus = lireJson(corps);
    if (!lus || !lus->is_object()) return refus(400, "Les arguments doivent former un objet JSON.");
    arguments = *lus;
  }
  const std::string refusArguments = verifierArguments(commande->arguments, arguments.get_object());
  if (!refusArguments.empty()) return refus(400, refusArguments);
  const std::string refusAcces = verifierAcces(*this, *commande, arguments.get_object());
  if (!refusAcces.empty()) return refus(403, refusAcces);
  try {
    Resultat<json::object> resultat = commande->traitement(*this, Arguments(arguments.get_object()));
    if (!resultat) {
      // The page acts on the kind of refusal through `code`, never on the French text.
      json::object refusJson{{"ok", false}, {"erreur", resultat.erreur()}};
      if (!resultat.codeErreur().empty()) refusJson["code"] = resultat.codeErreur();
      return {400, "application/json; charset=utf-8", json::serialize(refusJson), {}};
    }
    json::object objet{{"ok", true}};
    for (auto& membre : resultat.valeur()) objet[membre.key()] = std::move(membre.value());
    return {200, "application/json; charset=utf-8", json::serialize(objet), {}};
  } catch (const std::exception& e) {
    // A fault, not a refusal: the person sees that it failed, the log says where and why.
    erreurs_.noter("commande " + std::string(nom), e.what());
    return refus(500, "Erreur interne du programme pendant « " + std::string(nom) +
                          " » : l'opération n'a pas abouti. Le détail est noté dans le journal des erreurs.");
  }
}

std::optional<json::object> Pont::compteConnecte() {
  std::lock_guard verrou(verrou_);
  return compte_;
}

void Pont::connecter(const json::object& compte) {
  std::lock_guard verrou(verrou_);
  compte_ = compte;
}

void Pont::deconnecter() {
  std::lock_guard verrou(verrou_);
  compte_.reset();
}

void Pont::signalerChangement(std::string_view quoi) {
  serveur_->diffuser(json::serialize(json::object{{"type", "donnees"}, {"quoi", quoi}}));
}

}  // namespace tavrin
