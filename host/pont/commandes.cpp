// The commands of the bridge. Each line of the table declares a command; the functions below run
// them with the signed-in account as author.

#include "pont/commandes.hpp"

#include "access/roles.hpp"
#include "catalogue/definition.hpp"
#include "commandes/fichiers.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "commun/texte.hpp"
#include "documents/document.hpp"
#include "lan/etat.hpp"
#include "lan/serveur_wifi.hpp"
#include "pont/pont.hpp"
#include "shell/identite.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;
using lan::vueCompte;

std::string auteur(Pont& pont) {
  const std::optional<json::object> compte = pont.compteConnecte();
  const json::value* identifiant = compte ? compte->if_contains("identifiant") : nullptr;
  return identifiant != nullptr && identifiant->is_string() ? std::string(identifiant->get_string()) : "proprietaire";
}

template <class T>
Resultat<json::object> avec(std::string_view cle, Resultat<T> resultat) {
  if (!resultat) return Erreur{resultat.erreur()};
  return json::object{{cle, json::value_from(std::move(resultat).valeur())}};
}

// ---------------------------------------------------------------- start-up and owner

bool estPinValide(std::string_view pin) {
  return pin.size() == 6 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string identifiantCourt(Pont& pont);

Resultat<json::object> etatDemarrage(Pont& pont, const Arguments&) {
  json::array comptes;
  for (const json::value& compte : pont.magasin().lireComptes()) comptes.emplace_back(vueCompte(compte.get_object()));
  const std::optional<json::value> invitations = pont.magasin().lireMeta("invitations_equipe");
  const std::optional<json::object> connecte = pont.compteConnecte();
  return json::object{{"comptes", std::move(comptes)},
                      {"structure", pont.magasin().lireStructure()},
                      {"invitations", invitations && invitations->is_array() ? *invitations : json::array()},
                      {"connecte", connecte ? json::value(vueCompte(*connecte)) : json::value(nullptr)},
                      {"idCourt", identifiantCourt(pont)}};
}

Resultat<json::object> creerProprietaire(Pont& pont, const Arguments& a) {
  const std::string identifiant(rogner(a.texte("identifiant")));
  if (identifiant.empty()) return Erreur{"L'identifiant Propriétaire est obligatoire."};
  if (!estPinValide(a.texte("pin"))) return Erreur{"Le code PIN doit comporter exactement 6 chiffres."};
  if (!pont.magasin().lireComptes().empty()) return Erreur{"Un compte Propriétaire existe déjà sur cet appareil."};
  const json::object& structure = a.objet("structure");
  const json::value* signataire = structure.if_contains("signataireNom");
  const std::string nomSignataire =
      signataire != nullptr && signataire->is_string() ? std::string(rogner(signataire->get_string())) : std::string();
  const std::string sel = nouveauSel();
  json::object compte{{"id", pont.environnement().nouvelUuid()},
                      {"identifiant", identifiant},
                      {"nom_affiche", identifiant},
                      {"nom_complet", nomSignataire.empty() ? identifiant : nomSignataire},
                      {"role", "proprietaire"},
                      {"sel_hex", sel},
                      {"pin_hash_hex", hacherSecret(a.texte("pin"), sel)},
                      {"actif", true},
                      {"cree_le", isoDepuisMs(pont.environnement().maintenantMs())}};
  Resultat<json::object> cree = pont.magasin().creerProprietaire(compte, structure);
  if (!cree) return Erreur{cree.erreur()};
  pont.connecter(compte);
  pont.signalerChangement("comptes");
  return json::object{{"compte", vueCompte(compte)}, {"structure", pont.magasin().lireStructure()}};
}

//! The account whose identifiant matches, compared in lower case; nullopt when none.
std::optional<json::object> compteParIdentifiant(Pont& pont, std::string_view identifiant) {
  for (const json::value& compte : pont.magasin().lireComptes()) {
    const json::value* nom = compte.as_object().if_contains("identifiant");
    if (nom != nullptr && nom->is_string() && minusculesAscii(nom->get_string()) == identifiant)
      return compte.as_object();
  }
  return std::nullopt;
}

Resultat<json::object> deverrouiller(Pont& pont, const Arguments& a) {
  const std::string identifiant = minusculesAscii(rogner(a.texte("identifiant")));
  if (identifiant.empty()) return Erreur{"Sélectionnez ou saisissez votre identifiant."};
  const std::string_view pin = a.texte("pin");
  if (!estPinValide(pin)) return Erreur{"Saisissez votre code PIN personnel à 6 chiffres."};
  const std::optional<json::object> compte = compteParIdentifiant(pont, identifiant);
  if (!compte) return Erreur{"Identifiant introuvable sur cet appareil."};
  const json::value* actif = compte->if_contains("actif");
  if (actif == nullptr || !actif->is_bool() || !actif->get_bool())
    return Erreur{"Ce compte a été révoqué par le Propriétaire."};
  const json::value* sel = compte->if_contains("sel_hex");
  const json::value* attendu = compte->if_contains("pin_hash_hex");
  const std::string calcule = sel != nullptr && sel->is_string() ? hacherSecret(pin, sel->get_string()) : std::string();
  if (calcule.empty() || attendu == nullptr || !attendu->is_string() ||
      !egauxEnTempsConstant(calcule, attendu->get_string())) {
    return Erreur{"Code PIN incorrect. Veuillez réessayer.", "pin_incorrect"};
  }
  pont.connecter(*compte);
  return json::object{{"compte", vueCompte(*compte)}};
}

Resultat<json::object> verrouiller(Pont& pont, const Arguments&) {
  pont.deconnecter();
  return json::object{};
}

//! "BLV-" and the first 8 hexadecimal digits, upper case, of SHA-256("{source}|com.tavrin.blanvello"),
//! the source being the machine identifier, else an "APP-{uuid}" kept in the device preferences.
std::string identifiantCourt(Pont& pont) {
  std::string source(rogner(lireSourceAppareil()));
  if (source.empty() || source == "POSTE-LOCAL-FALLBACK") {
    const json::object preferences = pont.lirePreferences();
    const json::value* garde = preferences.if_contains("tavrin-device-id");
    if (garde != nullptr && garde->is_string() && !garde->get_string().empty()) {
      source = garde->get_string();
    } else {
      source = "APP-" + pont.environnement().nouvelUuid();
      const json::value valeur(source);
      (void)pont.ecrirePreference("tavrin-device-id", &valeur);
    }
  }
  std::string court = sha256Hex(source + "|com.tavrin.blanvello").substr(0, 8);
  for (char& c : court) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return "BLV-" + court;
}

// ---------------------------------------------------------------- device preferences

Resultat<json::object> lirePreferences(Pont& pont, const Arguments&) {
  return json::object{{"preferences", pont.lirePreferences()}};
}

Resultat<json::object> ecrirePreference(Pont& pont, const Arguments& a) {
  Resultat<bool> ecrite = pont.ecrirePreference(a.texte("cle"), a.valeur("valeur"));
  if (!ecrite) return Erreur{ecrite.erreur()};
  return json::object{};
}

// ---------------------------------------------------------------- files, links, device

Resultat<json::object> enregistrerFichier(Pont& pont, const Arguments& a) {
  return avec("chemin",
              enregistrerFichierLocal(pont.options().dossierDocuments, a.texte("dossierApp"), a.texte("nomFichier"),
                                      a.texte("contenuBase64"), a.booleen("ouvrirApres")));
}

Resultat<json::object> ouvrirLien(Pont&, const Arguments& a) {
  Resultat<bool> ouvert = ouvrirUrlExterne(a.texte("url"));
  if (!ouvert) return Erreur{ouvert.erreur()};
  return json::object{};
}

Resultat<json::object> sourceAppareil(Pont&, const Arguments&) {
  return json::object{{"source", lireSourceAppareil()}};
}

// ---------------------------------------------------------------- records

std::optional<bool> filtreFormation(const Arguments& a) {
  const json::value* formation = a.valeur("formation");
  return formation != nullptr ? std::optional<bool>(formation->get_bool()) : std::nullopt;
}

Resultat<json::object> lireFiches(Pont& pont, const Arguments& a) {
  Resultat<json::array> fiches = pont.magasin().lireFiches(a.texte("table"), filtreFormation(a).value_or(false));
  if (!fiches) return Erreur{fiches.erreur()};
  return json::object{{"fiches", std::move(fiches).valeur()}};
}

Resultat<json::object> vueListe(Pont& pont, const Arguments& a) {
  RequeteListe requete;
  requete.module = a.texte("module");
  requete.recherche = a.texte("recherche");
  requete.filtre = a.texte("filtre", "TOUS");
  requete.tri = lireTri(a.valeur("tri"));
  requete.formation = a.booleen("formation");
  requete.debut = static_cast<std::size_t>(std::max<std::int64_t>(0, a.entier("debut", 0)));
  requete.nombre = static_cast<std::size_t>(std::clamp<std::int64_t>(a.entier("nombre", 50), 0, 10'000));
  requete.identifiants = a.booleen("identifiants");
  const std::optional<json::object> compte = pont.compteConnecte();
  const json::value* role = compte ? compte->if_contains("role") : nullptr;
  requete.peutEcrire =
      permissionsDuRole(role != nullptr && role->is_string() ? std::string_view(role->get_string()) : "").peutEcrire;
  const json::object structure = pont.magasin().lireStructure();
  const json::value* devise = structure.if_contains("devise");
  if (devise != nullptr && devise->is_string()) requete.devise = devise->get_string();
  Resultat<PageListe> page = pont.moteurListe().vue(requete);
  if (!page) return Erreur{page.erreur()};
  json::object resultat{{"total", page->total},
                        {"lignes", page->lignes},
                        {"entete", page->entete},
                        {"indicateurs", page->indicateurs},
                        {"totalTelephone", page->totalTelephone}};
  if (requete.identifiants) resultat["ids"] = std::move(page->ids);
  return resultat;
}

Resultat<json::object> enregistrerFiche(Pont& pont, const Arguments& a) {
  Resultat<json::object> fiche =
      pont.magasin().enregistrerFiche(a.texte("table"), a.objet("valeurs"), auteur(pont), a.booleen("formation"));
  if (!fiche) return Erreur{fiche.erreur()};
  pont.signalerChangement(a.texte("table"));
  return json::object{{"fiche", std::move(fiche).valeur()}};
}

Resultat<json::object> supprimerFiches(Pont& pont, const Arguments& a) {
  Resultat<std::int64_t> nb = pont.magasin().supprimerFiches(a.texte("table"), a.liste("ids"), auteur(pont));
  if (nb) pont.signalerChangement(a.texte("table"));
  return avec("nb", std::move(nb));
}

Resultat<json::object> compterFiches(Pont& pont, const Arguments&) {
  json::object nombres;
  for (const Module& module : catalogue()) {
    Resultat<std::int64_t> nombre = pont.magasin().compterFiches(module.table);
    if (!nombre) return Erreur{nombre.erreur()};
    nombres[module.id] = *nombre;
  }
  return json::object{{"nombres", std::move(nombres)}};
}

Resultat<json::object> genererExemples(Pont& pont, const Arguments&) {
  Resultat<std::int64_t> nb = pont.magasin().genererExemples(auteur(pont));
  if (nb) pont.signalerChangement("tous_modules");
  return avec("nb", std::move(nb));
}

Resultat<json::object> effacerExemples(Pont& pont, const Arguments&) {
  Resultat<std::int64_t> nb = pont.magasin().effacerExemples(auteur(pont));
  if (nb) pont.signalerChangement("tous_modules");
  return avec("nb", std::move(nb));
}

// ---------------------------------------------------------------- journal and identity

Resultat<json::object> verifierJournal(Pont& pont, const Arguments&) {
  const VerificationJournal v = pont.magasin().verifierJournal();
  json::object resultat{{"intact", v.intact}, {"total", v.total}};
  if (v.anomalieIndex) resultat["anomalieIndex"] = *v.anomalieIndex;
  return resultat;
}

Resultat<json::object> lireJournal(Pont& pont, const Arguments& a) {
  return json::object{{"entrees", pont.magasin().lireJournal(std::clamp<std::int64_t>(a.entier("limite"), 0, 10'000))}};
}

Resultat<json::object> lireStructure(Pont& pont, const Arguments&) {
  return json::object{{"structure", pont.magasin().lireStructure()}};
}

Resultat<json::object> enregistrerStructure(Pont& pont, const Arguments& a) {
  Resultat<json::object> structure = pont.magasin().enregistrerStructure(a.objet("structure"), auteur(pont));
  if (!structure) return Erreur{structure.erreur()};
  pont.signalerChangement("structure");
  return json::object{{"structure", std::move(structure).valeur()}};
}

constexpr std::string_view roleTable = "table d'un module (\"depots_tickets_linge\", …)";

// ---------------------------------------------------------------- A4 documents

Resultat<std::string> rendrePdf(Pont& pont, const json::object& definition) {
  return pont.moteurPdf().rendre(definition);
}

Resultat<json::object> genererPdf(Pont& pont, const Arguments& a) {
  json::object definition = construireDescriptionPdf(a.objet("document"));
  Resultat<std::string> pdf = rendrePdf(pont, definition);
  if (!pdf) return Erreur{pdf.erreur()};
  return json::object{{"base64", documents::encoderBase64(*pdf)}, {"definition", std::move(definition)}};
}

Resultat<json::object> exporterPdf(Pont& pont, const Arguments& a) {
  json::object definition = construireDescriptionPdf(a.objet("document"));
  Resultat<std::string> pdf = rendrePdf(pont, definition);
  if (!pdf) return Erreur{pdf.erreur()};
  std::string nom(a.texte("nomFichier"));
  if (nom.size() < 4 || nom.compare(nom.size() - 4, 4, ".pdf") != 0) nom += ".pdf";
  // Written only once the whole file is made: a failed rendering leaves nothing on disk.
  Resultat<std::string> chemin = enregistrerFichierLocal(pont.options().dossierDocuments, "TAVRIN Blanvello Pro", nom,
                                                         documents::encoderBase64(*pdf), a.booleen("ouvrirApres"));
  if (!chemin) return Erreur{chemin.erreur()};
  return json::object{
      {"chemin", *chemin}, {"message", "Fichier enregistré dans : " + *chemin}, {"definition", std::move(definition)}};
}

// ---------------------------------------------------------------- LAN server

Resultat<json::object> demarrerServeurWifi(Pont& pont, const Arguments& a) {
  const std::int64_t port = a.entier("port");
  if (port < 0 || port > 65535) return Erreur{"Port Wi-Fi invalide : un entier de 0 à 65535 est attendu."};
  return pont.serveurWifi().demarrer(static_cast<std::uint16_t>(port), a.texte("snapshotJson"));
}

Resultat<json::object> arreterServeurWifi(Pont& pont, const Arguments&) {
  pont.serveurWifi().arreter();
  return json::object{};
}

Resultat<json::object> etatServeurWifi(Pont& pont, const Arguments&) {
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  return lan::etatServeur(wifi.etat, wifi.serveurActif, wifi.maintenantMs());
}

Resultat<json::object> majSnapshotWifi(Pont& pont, const Arguments& a) {
  const std::optional<json::value> snapshot = lireJson(a.texte("snapshotJson"));
  if (!snapshot || !snapshot->is_object()) return Erreur{"Snapshot JSON invalide : un objet JSON est attendu."};
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  lan::appliquerSnapshot(wifi.etat, snapshot->get_object());
  return json::object{{"revision", wifi.etat.revision}};
}

Resultat<json::object> tirerMutationsWifi(Pont& pont, const Arguments&) {
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  return lan::tirerMutations(wifi.etat, wifi.maintenantMs());
}

Resultat<json::object> confirmerMutationsWifi(Pont& pont, const Arguments& a) {
  std::vector<std::string> ops;
  for (const json::value& op : a.liste("op_uuids")) {
    if (op.is_string()) ops.emplace_back(op.get_string());
  }
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  const std::size_t retirees = lan::confirmerMutations(wifi.etat, ops);
  if (retirees > 0) lan::persisterEtat(wifi);
  return json::object{{"nb", retirees}};
}

Resultat<json::object> revoquerSessionWifi(Pont& pont, const Arguments& a) {
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  lan::revoquerSession(wifi.etat, a.texte("token"));
  lan::persisterEtat(wifi);
  return json::object{};
}

}  // namespace

const std::vector<CommandeHote>& commandesHote() {
  static const std::vector<CommandeHote> commandes = {
      // Start-up, first start and lock screen: open before anyone is signed in.
      {"etat_demarrage",
       "Ce que la séquence de démarrage lit : comptes sans secrets, identité, invitations, compte connecté, "
       "identifiant court de l'appareil.",
       {},
       Acces::libre,
       "{ok, comptes, structure, invitations, connecte, idCourt}",
       etatDemarrage},
      {"creer_proprietaire",
       "Crée le compte Propriétaire au premier démarrage et le connecte.",
       {{"identifiant", A::texte, true, "identifiant saisi"},
        {"pin", A::texte, true, "code PIN de 6 chiffres"},
        {"structure", A::objet, true, "identité de l'entreprise"}},
       Acces::libre,
       "{ok, compte, structure}",
       creerProprietaire,
       true},
      {"deverrouiller",
       "Vérifie le code PIN d'un compte actif et le connecte.",
       {{"identifiant", A::texte, true, "identifiant saisi ou choisi"}, {"pin", A::texte, true, "code PIN"}},
       Acces::libre,
       "{ok, compte}",
       deverrouiller,
       true},
      {"verrouiller", "Verrouille l'application : plus aucun compte connecté.", {}, Acces::libre, "{ok}", verrouiller},
      {"lire_preferences",
       "Préférences de l'appareil (clés « tavrin-… »).",
       {},
       Acces::libre,
       "{ok, preferences}",
       lirePreferences},
      {"ecrire_preference",
       "Écrit ou retire (valeur absente ou null) une préférence de l'appareil.",
       {{"cle", A::texte, true, "clé « tavrin-… »"}, {"valeur", A::valeur, false, "valeur JSON"}},
       Acces::libre,
       "{ok}",
       ecrirePreference},
      // Files, links, device.
      {"enregistrer_fichier_local",
       "Enregistre un fichier dans les Documents de l'utilisateur.",
       {{"dossierApp", A::texte, true, "sous-dossier"},
        {"nomFichier", A::texte, true, "nom du fichier"},
        {"contenuBase64", A::texte, true, "contenu en Base64"},
        {"ouvrirApres", A::booleen, true, "ouvrir le fichier ensuite"}},
       Acces::connecte,
       "{ok, chemin}",
       enregistrerFichier},
      {"ouvrir_url_externe",
       "Ouvre un lien WhatsApp dans le navigateur.",
       {{"url", A::texte, true, "lien"}},
       Acces::connecte,
       "{ok}",
       ouvrirLien},
      {"lire_source_appareil",
       "Identifiant de la machine, ou « POSTE-LOCAL-FALLBACK ».",
       {},
       Acces::connecte,
       "{ok, source}",
       sourceAppareil},
      // Records.
      {"lire_fiches",
       "Les fiches d'un module (de l'espace de formation avec `formation`).",
       {{"table", A::texte, true, roleTable}, {"formation", A::booleen, false, "fiches de formation"}},
       Acces::connecte,
       "{ok, fiches}",
       lireFiches},
      {"enregistrer_fiche",
       "Enregistre une fiche au nom du compte connecté.",
       {{"table", A::texte, true, roleTable},
        {"valeurs", A::objet, true, "valeurs de la fiche"},
        {"formation", A::booleen, false, "espace de formation"}},
       Acces::ecriture,
       "{ok, fiche}",
       enregistrerFiche},
      {"supprimer_fiches",
       "Supprime des fiches et laisse leurs traces de suppression.",
       {{"table", A::texte, true, roleTable}, {"ids", A::liste, true, "identifiants (textes)"}},
       Acces::suppression,
       "{ok, nb}",
       supprimerFiches},
      {"vue_liste",
       "Une page des lignes affichées d'un module (recherche, filtre de statut, tri), avec l'en-tête, les chiffres "
       "clés et la ligne de total sur téléphone.",
       {{"module", A::texte, true, "`id` ou `table` du module"},
        {"recherche", A::texte, false, "texte de recherche"},
        {"filtre", A::texte, false, "statut, ou \"TOUS\""},
        {"tri", A::objet, false, "{colonne, sens: \"asc\"|\"desc\"}"},
        {"formation", A::booleen, false, "espace de formation"},
        {"debut", A::entier, false, "première ligne de la page (0)"},
        {"nombre", A::entier, false, "lignes de la page (50)"},
        {"identifiants", A::booleen, false, "rendre aussi les id de toutes les lignes affichées"}},
       Acces::connecte,
       "{ok, total, lignes, entete, indicateurs, totalTelephone, ids?}",
       vueListe},
      {"compter_fiches",
       "Nombre de fiches de chaque module, fiches de formation exclues.",
       {},
       Acces::connecte,
       "{ok, nombres: {module1: n, …}}",
       compterFiches},
      {"generer_exemples", "Charge les quinze fiches d'exemple.", {}, Acces::ecriture, "{ok, nb}", genererExemples},
      {"effacer_exemples", "Retire les fiches d'exemple.", {}, Acces::parametres, "{ok, nb}", effacerExemples},
      // Journal and identity.
      {"verifier_journal",
       "Vérifie la chaîne du journal d'audit.",
       {},
       Acces::audit,
       "{ok, intact, total, anomalieIndex?}",
       verifierJournal},
      {"lire_journal",
       "Les dernières entrées du journal, les plus récentes d'abord.",
       {{"limite", A::entier, true, "nombre d'entrées"}},
       Acces::audit,
       "{ok, entrees}",
       lireJournal},
      {"lire_structure", "Identité de l'entreprise.", {}, Acces::connecte, "{ok, structure}", lireStructure},
      {"enregistrer_structure",
       "Enregistre l'identité de l'entreprise.",
       {{"structure", A::objet, true, "identité"}},
       Acces::parametres,
       "{ok, structure}",
       enregistrerStructure},
      // A4 documents.
      {"generer_pdf",
       "Le PDF d'un document A4, en Base64.",
       {{"document", A::objet, true, "document A4"}},
       Acces::connecte,
       "{ok, base64, definition}",
       genererPdf,
       true},
      {"exporter_pdf",
       "Enregistre le PDF d'un document A4 dans les Documents de l'utilisateur.",
       {{"document", A::objet, true, "document A4"},
        {"nomFichier", A::texte, true, "nom du fichier (« .pdf » ajouté au besoin)"},
        {"ouvrirApres", A::booleen, false, "ouvrir le fichier ensuite"}},
       Acces::connecte,
       "{ok, chemin, message, definition}",
       exporterPdf,
       true},
      // LAN server for the collaborators' phones.
      {"demarrer_serveur_wifi",
       "Démarre le serveur Wi-Fi local avec une première copie des données.",
       {{"port", A::entier, true, "premier port essayé (0 : 47820)"},
        {"snapshotJson", A::texte, true, "copie des données (texte JSON)"}},
       Acces::equipe,
       "{ok, actif, ip, port, url_base, sessions, revision}",
       demarrerServeurWifi},
      {"arreter_serveur_wifi", "Arrête le serveur Wi-Fi local.", {}, Acces::equipe, "{ok}", arreterServeurWifi},
      {"etat_serveur_wifi",
       "État du serveur Wi-Fi local et sessions actives.",
       {},
       Acces::connecte,
       "{ok, actif, ip, port, url_base, sessions, revision}",
       etatServeurWifi},
      {"maj_snapshot_wifi",
       "Remplace la copie des données servie aux appareils collaborateurs.",
       {{"snapshotJson", A::texte, true, "copie des données (texte JSON)"}},
       Acces::equipe,
       "{ok, revision}",
       majSnapshotWifi},
      {"tirer_mutations_wifi",
       "Remet les modifications des collaborateurs pas encore remises ; elles restent en attente jusqu'à "
       "confirmation.",
       {},
       Acces::equipe,
       "{ok, mutations, comptes_maj, invitations_maj, sessions, revision}",
       tirerMutationsWifi},
      {"confirmer_mutations_wifi",
       "Retire de l'attente les modifications remises que le magasin a enregistrées.",
       {{"op_uuids", A::liste, true, "identifiants des modifications (textes)"}},
       Acces::equipe,
       "{ok, nb}",
       confirmerMutationsWifi},
      {"revoquer_session_wifi",
       "Révoque la session d'un appareil collaborateur.",
       {{"token", A::texte, true, "jeton de la session (ou son empreinte SHA-256)"}},
       Acces::equipe,
       "{ok}",
       revoquerSessionWifi},
  };
  return commandes;
}

const CommandeHote* commandeHote(std::string_view nom) {
  for (const CommandeHote& commande : commandesHote()) {
    if (commande.nom == nom) return &commande;
  }
  return nullptr;
}

std::string verifierAcces(Pont& pont, const CommandeHote& commande, const json::object& arguments) {
  if (commande.acces == Acces::libre) return {};
  const std::optional<json::object> compte = pont.compteConnecte();
  if (!compte) return "Application verrouillée : déverrouillez-la pour continuer.";
  const json::value* role = compte->if_contains("role");
  const Permissions& p =
      permissionsDuRole(role != nullptr && role->is_string() ? std::string_view(role->get_string()) : "");
  const json::value* formation = arguments.if_contains("formation");
  const bool enFormation = formation != nullptr && formation->is_bool() && formation->get_bool();
  switch (commande.acces) {
    case Acces::libre:
    case Acces::connecte: return {};
    // The training workspace is open to every role: its records stay on this device.
    case Acces::ecriture: return p.peutEcrire || enFormation ? "" : "Votre rôle ne permet pas de modifier les fiches.";
    case Acces::suppression: return p.peutSupprimer ? "" : "Votre rôle ne permet pas de supprimer des fiches.";
    case Acces::parametres: return p.peutGererParametres ? "" : "Votre rôle ne permet pas de gérer les paramètres.";
    case Acces::audit: return p.peutVoirAudit ? "" : "Votre rôle ne permet pas de consulter le journal d'audit.";
    case Acces::equipe: return p.peutGererEquipe ? "" : "Votre rôle ne permet pas de gérer l'équipe.";
  }
  return "Accès refusé.";
}

std::string documentationDesCommandes() {
  std::string doc =
      "<!-- généré par tavrin --doc-commandes : ne pas modifier à la main -->\n"
      "# Commandes de l'hôte\n\n"
      "`POST /hote/{commande}` sur le pont local, en-tête `X-Tavrin-Jeton`, corps = objet JSON des arguments.\n"
      "Réponse 200 avec le résultat (qui porte `ok`), ou un statut d'erreur avec `{\"ok\": false, \"erreur\": "
      "texte}`.\n";
  static constexpr std::string_view acces[] = {"libre",          "compte connecté",     "peutEcrire",
                                               "peutSupprimer",  "peutGererParametres", "peutVoirAudit",
                                               "peutGererEquipe"};
  for (const CommandeHote& c : commandesHote()) {
    doc += sectionDocumentation(c.nom, c.description, "Accès : " + std::string(acces[static_cast<int>(c.acces)]),
                                c.arguments, c.resultat);
  }
  return doc;
}

}  // namespace tavrin
