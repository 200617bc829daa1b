// The training course's rules: questions, marking, the training screen's cards, the certificate's
// layout and the help topics, all from the catalogue.

#include "training/formation.hpp"
#include "catalogue/definition.hpp"

#include "commun/fabricant.hpp"
#include "commun/lecture.hpp"

#include <algorithm>

namespace tavrin {

namespace {

std::string texte(std::string_view t) { return std::string(t); }

// The last four decimal digits of the time, zero-padded: 1700000004321 gives "4321" and 42 gives
// "0042". Adding 10000 before the second modulo turns a negative remainder into 0–9999, so -3
// gives "9997".
std::string quatreChiffres(std::int64_t maintenantMs) {
  const std::int64_t n = ((maintenantMs % 10'000) + 10'000) % 10'000;
  std::string chiffres = std::to_string(n);
  return std::string(4 - chiffres.size(), '0') + chiffres;
}

// Changes ASCII letters only; the bytes of accented UTF-8 letters pass through unchanged.
std::string majuscules(std::string_view t) {
  std::string r(t);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

// The label offered as q2's right answer: the first required field's, else the first field's, else
// "Référence" for a module without fields.
std::string_view champDeQuestion(const Module& module) {
  for (const Champ& c : module.champs) {
    if (c.obligatoire) return c.libelle;
  }
  return module.champs.empty() ? std::string_view("Référence") : module.champs.front().libelle;
}

// A null record, or one with no "note" member, has no mark.
std::optional<std::int64_t> noteDe(const json::object* fiche) {
  if (fiche == nullptr) return std::nullopt;
  const json::value* v = fiche->if_contains("note");
  if (v == nullptr) return std::nullopt;
  // Only a whole mark from 0 to 20 counts: a record stored with anything else (999, -5, a text)
  // was not marked here and earns nothing.
  std::optional<std::int64_t> note;
  if (v->is_int64()) note = v->get_int64();
  // The bound is tested before the cast, so a huge unsigned value cannot wrap into a small signed
  // mark.
  if (v->is_uint64() && v->get_uint64() <= 20) note = static_cast<std::int64_t>(v->get_uint64());
  // A double counts only when it is whole: 12.0 gives 12, while 12.5 gives none.
  if (v->is_double() && v->get_double() >= 0 && v->get_double() <= 20 &&
      v->get_double() == static_cast<double>(static_cast<std::int64_t>(v->get_double()))) {
    note = static_cast<std::int64_t>(v->get_double());
  }
  // This also bounds the int64 branch, which took any value: -5 or 999 end here as no mark.
  if (!note || *note < 0 || *note > 20) return std::nullopt;
  return note;
}

}  // namespace

// Five questions in a fixed order, each with three options. The answers given to
// corrigerEvaluation are indexes into these lists, so reordering options means changing bonneIndex
// too. The right index is 0 for q1 and q4 and 1 for the others. q1, q2 and q3 draw on the module;
// q4 and q5 are the same for every module.
std::vector<QuestionEvaluation> questionsEvaluation(const Module& module) {
  const std::string nom(module.nom);
  // A module without documents gets the made-up name "Document {nom} A4" as q3's right answer.
  const std::string document =
      module.documents.empty() ? "Document " + nom + " A4" : std::string(module.documents.front().nom);
  return {
      {"q1",
       "Quel objet métier principal gère le module « " + nom + " » ?",
       {texte(module.objetCentral), "Un compte cloud distant", "Un réglage d'imprimante système"},
       0},
      {"q2",
       "Lequel de ces champs appartient au formulaire du module « " + nom + " » ?",
       {"Clé API distante", texte(champDeQuestion(module)), "Mot de passe serveur"},
       1},
      {"q3",
       "Quel document officiel ce module permet-il d'éditer ?",
       {"Aucun document", document, "Une page web externe"},
       1},
      {"q4",
       "Où sont enregistrées vos données saisies en mode formation ?",
       {"Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise", "Sur un serveur externe sur Internet"},
       0},
      {"q5",
       "Comment utiliser l'application sur le terrain en cas de coupure ou de saisie papier ?",
       {"Attendre une connexion Internet obligatoire",
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        "Supprimer la base locale avant chaque saisie"},
       1},
  };
}

// Puts the upper-cased module id between the product code and four digits of the time: module
// "abc" at 1234567 ms gives "CERT-{codeProduit}-ABC-4567".
std::string referenceCertificat(const Module& module, std::int64_t maintenantMs) {
  return "CERT-" + texte(fabricant::codeProduit) + "-" + majuscules(module.id) + "-" + quatreChiffres(maintenantMs);
}

// Same shape as a certificate's reference, without the module.
std::string referenceDiplome(std::int64_t maintenantMs) {
  return "DIPL-" + texte(fabricant::codeProduit) + "-" + quatreChiffres(maintenantMs);
}

CorrectionEvaluation corrigerEvaluation(const Module& module, std::string_view apprenant, const json::array& reponses,
                                        const json::object* stocke, std::string_view aujourdhui,
                                        std::int64_t maintenantMs) {
  CorrectionEvaluation c;
  const std::vector<QuestionEvaluation> questions = questionsEvaluation(module);
  std::size_t repondues = 0;
  // Answers beyond the question count are ignored, and a missing one leaves its question
  // unanswered.
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // Only an index of one of the three options counts as an answer.
    if (i >= reponses.size() || !reponses[i].is_int64()) continue;
    const std::int64_t choix = reponses[i].get_int64();
    // With three options, 3 or -1 are not answers: the question counts neither as answered nor as
    // right.
    if (choix < 0 || choix >= static_cast<std::int64_t>(questions[i].options.size())) continue;
    ++repondues;
    if (choix == questions[i].bonneIndex) ++c.bonnes;
  }
  // A question without a valid index stops the marking here: complete is not set, no record is
  // built, and only this message comes back.
  if (repondues < questionsParEvaluation) {
    c.message = "Répondez à l'ensemble des 5 questions avant de valider votre évaluation.";
    return c;
  }
  c.complete = true;
  // The mark is pointsParQuestion for each right answer. This is the attempt's own mark, before
  // the stored one is considered.
  c.note = pointsParQuestion * c.bonnes;
  // The stored mark never decreases: a pass is final.
  const std::int64_t note = std::max<std::int64_t>(noteDe(stocke).value_or(0), c.note);
  // The stored reference and dates carry over; an empty one counts as not yet set.
  const std::string_view referenceStockee = stocke != nullptr ? texteDe(*stocke, "reference") : std::string_view();
  std::string dateReussite(stocke != nullptr ? texteDe(*stocke, "date_reussite") : std::string_view());
  std::string dateDelivrance(stocke != nullptr ? texteDe(*stocke, "date_delivrance") : std::string_view());
  // Dates are filled only when the kept mark reaches the threshold and only while still empty. A
  // retake after a pass therefore keeps the first day of success and of issue.
  if (note >= seuilFormation) {
    if (dateReussite.empty()) dateReussite = aujourdhui;
    if (dateDelivrance.empty()) dateDelivrance = aujourdhui;
  }
  // The id joins learner and module with "::", so each learner has one record per module and a new
  // attempt overwrites it. etat and note follow the kept mark, not this attempt's.
  json::object fiche{{"id", texte(apprenant) + "::" + texte(module.id)},
                     {"apprenant_id", apprenant},
                     {"module_id", module.id},
                     {"etat", note >= seuilFormation ? "reussi" : "en_cours"},
                     {"note", note}};
  if (!dateReussite.empty()) fiche["date_reussite"] = dateReussite;
  if (!dateDelivrance.empty()) fiche["date_delivrance"] = dateDelivrance;
  // A reference is made only the first time and then kept, so a certificate's number does not
  // change with retakes.
  fiche["reference"] =
      referenceStockee.empty() ? referenceCertificat(module, maintenantMs) : std::string(referenceStockee);
  c.fiche = std::move(fiche);
  // The message reports this attempt's mark, not the kept one: 4 right answers give "…/20 (4/5
  // bonnes réponses)…". The parenthesis opened in score is closed by the text after it.
  const std::string score = std::to_string(c.note) + "/20 (" + std::to_string(c.bonnes);
  c.message = c.note >= seuilFormation ? "Évaluation réussie pour « " + texte(module.nom) + " » : " + score +
                                             "/5 bonnes réponses). Certificat officiel débloqué !"
                                       : "Note obtenue : " + score + "/5). Le seuil requis est de " +
                                             std::to_string(seuilFormation) + "/20 — relisez le guide et réessayez.";
  return c;
}

// Builds one card for each catalogue module marked for training for one learner, plus the progress
// line and whether the diploma is unlocked.
json::object vueFormation(std::string_view apprenant, const json::array& fiches, const json::object& nombres,
                          std::string_view apprenantId) {
  // Records are matched on apprenantId when it is given, otherwise on the displayed name.
  const std::string_view cle = apprenantId.empty() ? apprenant : apprenantId;
  json::array cartes;
  std::size_t reussis = 0;
  std::size_t total = 0;
  for (const Module& m : catalogue()) {
    if (!m.formation) continue;
    ++total;
    const json::object* fiche = nullptr;
    // Every record is scanned; when several match both learner and module, the last one wins.
    for (const json::value& f : fiches) {
      if (f.is_object() && texteDe(f.get_object(), "apprenant_id") == cle &&
          texteDe(f.get_object(), "module_id") == m.id) {
        fiche = &f.get_object();
      }
    }
    const std::optional<std::int64_t> note = noteDe(fiche);
    // A module counts as passed only with a valid mark at or above seuilFormation; a record whose
    // mark noteDe rejects counts as not begun.
    const bool reussi = note && *note >= seuilFormation;
    if (reussi) ++reussis;
    const json::value* nombre = nombres.if_contains(m.id);
    // Counts of training records come from nombres, keyed by module id; a missing or non-integer
    // count shows as 0.
    const std::int64_t creees = nombre != nullptr && nombre->is_int64() ? nombre->get_int64() : 0;
    // The badge has three states: no valid mark gives "À commencer" even when a record exists, a
    // passing mark gives "Réussi", and any other valid mark gives "À reprendre".
    json::object carte{{"module", m.id},
                       {"nom", m.nom},
                       {"detail", "Exercice guidé sur « " + texte(m.objetCentral) +
                                      " » · Fiches d'entraînement créées : " + std::to_string(creees) + " · " +
                                      (note ? "Note : " + std::to_string(*note) + "/20" : std::string("À évaluer"))},
                       {"badge", !note    ? "À commencer"
                                 : reussi ? "Réussi"
                                          : "À reprendre"},
                       {"reussi", reussi}};
    // A card carries the matching record only when one was found.
    if (fiche != nullptr) carte["fiche"] = *fiche;
    cartes.emplace_back(std::move(carte));
  }
  // diplome needs at least one training module and every one of them passed; with none in the
  // catalogue it stays false.
  return {{"titre", "Formation officielle — " + texte(fabricant::produit)},
          {"progression", "Apprenant : " + texte(apprenant) + " · Progression : " + std::to_string(reussis) +
                              " module(s) réussi(s) sur " + std::to_string(total) +
                              " (seuil de réussite : " + std::to_string(seuilFormation) + "/20)."},
          {"cartes", std::move(cartes)},
          {"diplome", total > 0 && reussis == total}};
}

// ---------------------------------------------------------------------------- certificate

namespace {

constexpr std::string_view bleu = "#1D3F91";
constexpr std::string_view or_ = "#E8A808";

// alignement and gras are written only when they differ from left and not bold, so the nodes carry
// just the non-default keys.
json::object ligneTexte(std::string t, double taille, std::string_view couleur, std::string_view alignement = "left",
                        bool gras = false) {
  json::object n{{"type", "texte"}, {"texte", std::move(t)}, {"taille", taille}, {"couleur", couleur}};
  if (alignement != "left") n["alignement"] = alignement;
  if (gras) n["gras"] = true;
  return n;
}

// A zero or negative space adds no key.
json::object avecEspace(json::object n, double avant, double apres) {
  if (avant > 0) n["avant"] = avant;
  if (apres > 0) n["apres"] = apres;
  return n;
}

// Without largeur the column gets no width key.
json::object colonne(json::array contenu, std::optional<double> largeur = std::nullopt) {
  json::object c{{"contenu", std::move(contenu)}};
  if (largeur) c["largeur"] = *largeur;
  return c;
}

//! A block with `marge` points left free on both sides.
json::object enRetrait(json::object n, double marge) {
  return {{"type", "colonnes"},
          {"colonnes", json::array{colonne({}, marge), colonne(json::array{std::move(n)}), colonne({}, marge)}}};
}

json::object image(std::string_view dataUrl, double largeur, double hauteur) {
  return {{"type", "image"}, {"dataUrl", dataUrl}, {"largeur", largeur}, {"hauteur", hauteur}};
}

// One table row: a bold label cell on a light fill, then the value cell.
json::array ligneTableau(std::string gauche, std::string droite) {
  return {json::object{{"texte", std::move(gauche)}, {"gras", true}, {"fond", "#F8FAFC"}},
          json::object{{"texte", std::move(droite)}}};
}

}  // namespace

// Lays out a certificate or diploma as a JSON document description. typeTitre "diplome" chooses
// the diploma's title, sentence, second table row and file name; any other value chooses the
// module certificate's.
DescriptionTitre decrireTitreFormation(const json::object& titre, const ImagesFabricant& images) {
  const bool diplome = texteDe(titre, "typeTitre") == "diplome";
  const std::string apprenant(texteDe(titre, "apprenant"));
  const std::string moduleNom(texteDe(titre, "moduleNom"));
  const std::string reference(texteDe(titre, "reference"));
  const std::string reussite(texteDe(titre, "dateReussite"));
  const std::string delivrance(texteDe(titre, "dateDelivrance"));
  // A missing or rejected mark prints as 0.
  const std::string note = std::to_string(noteDe(&titre).value_or(0));
  const std::string marque(fabricant::marque);
  const std::string produit(fabricant::produit);
  const std::string version(fabricant::version);

  // The page width less the 36-point left and right margins set in the definition below: 523.28
  // points, which the 390 + 133 bar and the 523-wide rule nearly fill.
  const double largeurUtile = 595.28 - 36 - 36;
  json::array contenu;
  contenu.emplace_back(json::object{{"type", "rectangles"},
                                    {"hauteur", 8},
                                    {"rectangles", json::array{json::object{{"largeur", 390}, {"couleur", bleu}},
                                                               json::object{{"largeur", 133}, {"couleur", or_}}}},
                                    {"apres", 16}});

  json::object enTeteGauche = ligneTexte(marque, 16, bleu, "left", true);
  json::object slogan = ligneTexte(texte(fabricant::slogan), 8.5, "#475569");
  slogan["italique"] = true;
  json::array gauche{
      std::move(enTeteGauche), std::move(slogan),
      avecEspace(ligneTexte("WhatsApp officiel : " + texte(fabricant::numeroSupport()), 8.5, "#334155"), 3, 0)};
  json::array droite{ligneTexte("Réf. : " + reference, 9, "#111318", "right", true),
                     ligneTexte("Réussite : " + reussite, 8.5, "#334155", "right"),
                     ligneTexte("Délivré le : " + delivrance, 8.5, "#334155", "right")};
  // Header row: name, slogan and support number on the left, the 120 by 60 logo in a 130-point
  // column, and reference and dates on the right.
  contenu.emplace_back(json::object{
      {"type", "colonnes"},
      {"colonnes", json::array{colonne(std::move(gauche)), colonne(json::array{image(images.logo, 120, 60)}, 130),
                               colonne(std::move(droite))}},
      {"apres", 14}});
  contenu.emplace_back(
      json::object{{"type", "traits"},
                   {"largeur", 523},
                   {"traits", json::array{json::object{{"y", 0}, {"epaisseur", 1.8}, {"couleur", bleu}},
                                          json::object{{"y", 4.8}, {"epaisseur", 0.9}, {"couleur", or_}}}},
                   {"apres", 26}});
  contenu.emplace_back(avecEspace(
      ligneTexte(diplome ? "DIPLÔME OFFICIEL TAVRIN DE FIN DE FORMATION" : "CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE",
                 17, bleu, "center", true),
      0, 14));
  contenu.emplace_back(avecEspace(ligneTexte("Décerné à", 11, "#5A6070", "center"), 0, 6));
  contenu.emplace_back(avecEspace(ligneTexte(apprenant, 20, "#111318", "center", true), 0, 18));

  // The certificate's sentence quotes the kept mark and the threshold; the diploma's names all 5
  // modules as fixed text.
  const std::string phrase =
      diplome ? marque + " certifie que " + apprenant +
                    " a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à "
                    "l'utilisation de l'application métier " +
                    produit + " (v " + version + ")."
              : marque + " certifie que " + apprenant + " a réussi avec succès le module « " + moduleNom +
                    " » de la formation officielle à l'utilisation de " + produit + ", avec la note vérifiée de " +
                    note + "/20 (seuil requis : " + std::to_string(seuilFormation) + "/20).";
  json::object texteCentral = ligneTexte(phrase, 11.5, "#111318", "center");
  texteCentral["interligne"] = 1.5;
  contenu.emplace_back(avecEspace(enRetrait(std::move(texteCentral), 24), 0, 24));

  // Each of the two columns gets half of what is left after 48 points, twice the table's retrait
  // of 24: (523.28 - 48) / 2 = 237.64.
  const double colonneTableau = (largeurUtile - 48) / 2;
  const json::object trait{{"epaisseur", 0.75}, {"couleur", "#94A3B8"}};
  contenu.emplace_back(json::object{
      {"type", "tableau"},
      {"retrait", 24},
      {"largeurs", json::array{colonneTableau, colonneTableau}},
      {"rembourrage", json::object{{"h", 8}, {"v", 6}}},
      {"traits", json::object{{"exterieur", trait}, {"sousEntete", trait}, {"interieur", trait}}},
      {"lignes", json::array{ligneTableau("Application métier", produit + " (v " + version + ")"),
                             diplome ? ligneTableau("Parcours validé", "Intégralité des 5 modules métier")
                                     : ligneTableau("Module validé", moduleNom + " — Note " + note + "/20"),
                             ligneTableau("Date de réussite / Date de délivrance", reussite + " / " + delivrance)}},
      {"apres", 28}});

  // The signature block sits in a 270-point column at the right, after an empty column with no set
  // width; the signature and stamp images come side by side, 10 apart.
  json::array signature{
      ligneTexte("Fait à " + texte(fabricant::ville) + ", le " + delivrance, 9, "#475569", "center"),
      ligneTexte("POUR " + marque, 8.5, bleu, "center", true),
      ligneTexte("Le Manager", 12, "#111318", "center", true),
      json::object{{"type", "images"},
                   {"ecart", 10},
                   {"images", json::array{image(images.signature, 118, 76), image(images.cachet, 94, 94)}}},
      enRetrait(json::object{{"type", "traits"},
                             {"largeur", 230},
                             {"traits", json::array{json::object{{"y", 0}, {"epaisseur", 1.2}, {"couleur", or_}}}}},
                20),
      ligneTexte(texte(fabricant::manager), 11.5, bleu, "center", true)};
  contenu.emplace_back(
      json::object{{"type", "colonnes"}, {"colonnes", json::array{colonne({}), colonne(std::move(signature), 270)}}});

  DescriptionTitre d;
  d.definition = {{"page", json::object{{"largeur", 595.28}, {"hauteur", 841.89}}},
                  {"marges", json::object{{"gauche", 36}, {"haut", 32}, {"droite", 36}, {"bas", 40}}},
                  {"style", json::object{{"taille", 10}, {"couleur", "#111318"}}},
                  {"contenu", std::move(contenu)},
                  {"pied", json::object{{"gauche", marque + " — " + texte(fabricant::slogan) + " · " +
                                                       texte(fabricant::numeroSupport())},
                                        {"droite", "Réf. " + reference + " · Page {n} / {total}"},
                                        {"taille", 7.5},
                                        {"couleur", "#5A6070"},
                                        {"marges", json::object{{"gauche", 36}, {"droite", 36}, {"apres", 14}}}}}};
  // The file name comes from the reference: reference "R" gives "Certificat-TAVRIN-R.pdf", or
  // "Diplome-TAVRIN-R.pdf" for a diploma.
  d.nomFichier = (diplome ? "Diplome-TAVRIN-" : "Certificat-TAVRIN-") + reference + ".pdf";
  return d;
}

// ---------------------------------------------------------------------------- help

namespace {

// A text run, marked bold only when asked.
json::object partie(std::string t, bool gras = false) {
  json::object p{{"texte", std::move(t)}};
  if (gras) p["gras"] = true;
  return p;
}

}  // namespace

// One help topic per module: its name, the object it manages, its first document and four fixed
// steps. The second step lists the required fields' labels joined by ", ".
json::object sujetAideModule(const Module& m) {
  std::string libelles;
  const auto ajouter = [&libelles](std::string_view l) {
    if (!libelles.empty()) libelles += ", ";
    libelles += l;
  };
  for (const Champ& c : m.champs) {
    if (c.obligatoire) ajouter(c.libelle);
  }
  // Without a required field, the first four fields say what the form is about.
  if (libelles.empty()) {
    for (std::size_t i = 0; i < m.champs.size() && i < 4; ++i) ajouter(m.champs[i].libelle);
  }
  // Without documents the help says "Document A4", unlike q3's "Document {nom} A4".
  const std::string document = m.documents.empty() ? "Document A4" : texte(m.documents.front().nom);
  return {
      {"id", m.id},
      {"nom", m.nomCourt.empty() ? m.nom : m.nomCourt},
      {"icone", m.icone},
      {"titre", "Module : " + texte(m.nom)},
      {"ligne", json::array{partie("Objet géré : "), partie(texte(m.objetCentral), true),
                            partie(" · Document associé : "), partie(document, true), partie(".")}},
      {"etapes",
       json::array{
           json::array{partie("Touchez le bouton carré "), partie("« + »", true),
                       partie(" en haut à droite de la liste pour ouvrir le formulaire de création.")},
           json::array{partie("Renseignez les champs obligatoires :"), partie(" "), partie(libelles, true),
                       partie(".")},
           json::array{partie("Cliquez sur "), partie("Ouvrir", true),
                       partie(" sur n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur "
                              "WhatsApp, afficher l'"),
                       partie("Aperçu A4", true), partie(", "), partie("Imprimer", true), partie(" ou "),
                       partie("Exporter en PDF", true), partie(".")},
           json::array{partie("Utilisez "), partie("Fiche vierge", true),
                       partie(" pour imprimer un relevé papier à remplir sur le terrain puis reporter sans doublon, "
                              "ou "),
                       partie("CSV", true), partie(" pour exporter / importer vos tableaux.")}}},
      {"bouton", "Ouvrir " + texte(m.nom)}};
}

// A fixed getting-started topic comes first, then one topic for each catalogue module, whether it
// is marked for training or not.
json::object sujetsAide() {
  json::array sujets;
  sujets.emplace_back(json::object{
      {"id", "prise-en-main"},
      {"nom", "Prise en main"},
      {"cartes",
       json::array{
           json::object{{"titre", "1. Travail 100 % hors ligne et données locales"},
                        {"parties", json::array{partie(
                                        "Toutes vos données sont enregistrées directement sur votre appareil. Aucune "
                                        "connexion Internet n'est requise pour saisir, rechercher, filtrer, imprimer "
                                        "ou exporter vos documents PDF et CSV.")}}},
           json::object{
               {"titre", "2. Sauvegardes chiffrées et sécurité"},
               {"parties", json::array{partie("Dans "), partie("Paramètres", true),
                                       partie(", exportez régulièrement une sauvegarde chiffrée AES-256-GCM protégée "
                                              "par votre phrase secrète. Verrouillez votre session en un clic avec le "
                                              "bouton cadenas dans la barre supérieure.")}}}}}});
  for (const Module& m : catalogue()) sujets.emplace_back(sujetAideModule(m));
  return {{"titre", "Aide interactive hors ligne — " + texte(fabricant::produit)},
          {"sousTitre",
           "Guide pas-à-pas disponible sans Internet · Assistance WhatsApp : " + texte(fabricant::numeroSupport())},
          {"sujets", std::move(sujets)}};
}

// The maker's constants for the interface; the support number and the portal come from function
// calls, and the others are fixed values.
json::object constantesFabricant() {
  return {{"marque", fabricant::marque},      {"produit", fabricant::produit},
          {"version", fabricant::version},    {"numeroSupport", fabricant::numeroSupport()},
          {"portail", fabricant::portail()},  {"slogan", fabricant::slogan},
          {"manager", fabricant::manager},    {"ville", fabricant::ville},
          {"logo", fabricant::cheminLogo},    {"signature", fabricant::cheminSignature},
          {"cachet", fabricant::cheminCachet}};
}

}  // namespace tavrin
