// The operations on A4 documents and exports: the page's geometry, the orientation preferences, a
// document's description and its two renditions, CSV files and the WhatsApp recap.

#include "documents/operations_documents.hpp"

#include "appel/operations_interne.hpp"
#include "documents/csv.hpp"
#include "documents/document.hpp"
#include "documents/recapitulatif.hpp"
#include "shell/identite.hpp"
#include "workspace/table.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;
using interne::moduleInconnu;
using interne::moduleNomme;
using interne::roleModule;

// Returns metriquesPage's values to the host under the same names; any orientation other than
// "landscape" gives the portrait values.
json::object opMetriquesPage(const Arguments& a) {
  const MetriquesPage m = metriquesPage(a.texte("orientation"));
  return {{"ok", true},
          {"largeurPt", m.largeurPt},
          {"hauteurPt", m.hauteurPt},
          {"largeurUtilePt", m.largeurUtilePt},
          {"margePt", m.margePt},
          {"margeCssMm", m.margeCssMm},
          {"maxColonnes", m.maxColonnes},
          {"maxChampsVierge", m.maxChampsVierge},
          {"taillePolicePt", m.taillePolicePt},
          {"lignesVierge", m.lignesVierge}};
}

// "orientations" is always returned. "orientation" and "recommandee" are added only when
// typeDocument is non-empty, and they differ when a stored preference overrides the
// recommendation.
json::object opOrientations(const Arguments& a) {
  json::object resultat{{"ok", true}, {"orientations", lireOrientations(a.valeur("stocke"))}};
  if (!a.texte("typeDocument").empty()) {
    resultat["orientation"] = orientationDe(a.valeur("stocke"), a.texte("typeDocument"));
    resultat["recommandee"] = orientationRecommandee(a.texte("typeDocument"));
  }
  return resultat;
}

// Returns the object to store and stores nothing itself; the host keeps the result and passes it
// back as "stocke" on later calls.
json::object opMemoriserOrientation(const Arguments& a) {
  return {{"ok", true},
          {"orientations", memoriserOrientation(a.valeur("stocke"), a.texte("typeDocument"), a.texte("orientation"))}};
}

// Takes no arguments; resetting is just returning the defaults for the host to store in place of
// its own record.
json::object opRetablirOrientations(const Arguments&) {
  return {{"ok", true}, {"orientations", orientationsParDefaut()}};
}

// Checks, in order, the module, the kind (only "fiche" or "liste"; blank forms have their own
// operation), that every record is an object, and that a sheet has exactly one record. Each check
// returns its own message.
json::object opDecrireDocument(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const std::string_view type = a.texte("typeDocument");
  if (type != "fiche" && type != "liste") return echec("Type de document inconnu : « " + std::string(type) + " ».");
  std::vector<const json::object*> fiches;
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
    // The vector holds pointers into the argument list, valid while `a` lives, which covers the
    // whole call.
    fiches.push_back(&fiche.get_object());
  }
  if (type == "fiche" && fiches.size() != 1) return echec("Une fiche A4 décrit exactement une fiche.");
  // ContexteDocument holds the identity record by reference, so this local must stay alive until
  // decrireDocument returns.
  const json::object structure = fusionnerStructure(a.valeur("structure"));
  // The module's own layout, read through the same rules as the stored object of every module.
  const json::value* propre = a.valeur("disposition");
  // Wraps the module's own layout as {id: layout}, so lireDispositionTable reads it as it reads
  // the stored object for every module. Without the argument, a null value is passed.
  const json::value stocke = propre != nullptr ? json::value(json::object{{m->id, *propre}}) : json::value();
  const json::object disposition = lireDispositionTable(&stocke, m->id);
  const ContexteDocument contexte{structure, std::string(a.texte("aujourdhui"))};
  // An absent orientation defaults to "portrait" here; decrireDocument still accepts only
  // "landscape" as the other word.
  return {{"ok", true},
          {"document", decrireDocument(*m, fiches, a.texte("titre"), a.texte("orientation", "portrait"), type, contexte,
                                       disposition)}};
}

// The orientation is not checked here; decrireFicheVierge reads any word other than "landscape" as
// portrait, and that word also goes into the file name.
json::object opDecrireFicheVierge(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const json::object structure = fusionnerStructure(a.valeur("structure"));
  // The temporary ContexteDocument refers to the local `structure`, which outlives the call.
  FicheVierge vierge = decrireFicheVierge(*m, a.texte("orientation"), {structure, std::string(a.texte("aujourdhui"))});
  return {{"ok", true}, {"document", std::move(vierge.document)}, {"nomFichier", vierge.nomFichier}};
}

// "fiche" is used only when it is an object; any other value, or none, names the file after the
// register instead of a number.
json::object opNomFichierExport(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const json::value* fiche = a.valeur("fiche");
  const json::object* objet = fiche != nullptr ? fiche->if_object() : nullptr;
  return {{"ok", true}, {"texte", nomFichierExport(*m, objet, a.texte("aujourdhui"), a.texte("extension", "pdf"))}};
}

// Records keep their given order in the CSV text, and "nombre" is their count.
json::object opEcrireCsv(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  std::vector<const json::object*> fiches;
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
    fiches.push_back(&fiche.get_object());
  }
  return {{"ok", true}, {"texte", ecrireCsv(*m, fiches)}, {"nombre", fiches.size()}};
}

// lireCsv's result is used as long as its message is empty; any message stops the import.
json::object opLireCsv(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  LectureCsv lecture = lireCsv(*m, a.texte("texte"), a.texte("aujourdhui"));
  // Nothing to import is an answer, not a fault: the screen shows the message as it is.
  if (!lecture.erreur.empty()) return {{"ok", true}, {"fiches", json::array()}, {"message", lecture.erreur}};
  json::array fiches;
  fiches.reserve(lecture.fiches.size());
  // Each record is moved out of `lecture`, which is not read again afterwards.
  for (json::object& fiche : lecture.fiches) fiches.emplace_back(std::move(fiche));
  return {{"ok", true}, {"fiches", std::move(fiches)}};
}

// The identity record passes through fusionnerStructure, as in the document operations, so the
// recap uses the same currency and organisation name.
json::object opRecapitulatifWhatsApp(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const Recapitulatif recap = recapitulatifWhatsApp(*m, a.objet("fiche"), fusionnerStructure(a.valeur("structure")));
  return {{"ok", true}, {"texte", recap.texte}, {"numero", recap.numero}};
}

// Pure pass-through: the document is read as it is given, without checking that a describing
// operation built it.
json::object opConstruireDescriptionPdf(const Arguments& a) {
  return {{"ok", true}, {"definition", construireDescriptionPdf(a.objet("document"))}};
}

// Same pass-through as the PDF description; both renditions read the same document object.
json::object opConstruirePageImpression(const Arguments& a) {
  return {{"ok", true}, {"html", construirePageImpression(a.objet("document"))}};
}

}  // namespace

// Each entry pairs an operation name with its French description, its argument specs, the shape of
// its result and its handler. The names are what callers use, so renaming one changes the host's
// calls.
std::vector<Operation> operationsDocuments() {
  return {
      {"metriquesPage",
       "Géométrie d'une page A4 dans une orientation.",
       {{"orientation", A::texte, true, "portrait ou landscape"}},
       "{ok, largeurPt, hauteurPt, largeurUtilePt, margePt, margeCssMm, maxColonnes, maxChampsVierge, "
       "taillePolicePt, lignesVierge}",
       opMetriquesPage},
      {"lireOrientations",
       "Préférences d'orientation lues avec leurs valeurs par défaut (et celle d'un genre de document).",
       {{"stocke", A::valeur, false, "objet « tavrin-doc-orientation-v1 »"},
        {"typeDocument", A::texte, false, "fiche, liste, vierge ou contrat"}},
       "{ok, orientations, orientation?, recommandee?}",
       opOrientations},
      {"memoriserOrientation",
       "Préférences à enregistrer après le choix d'une orientation.",
       {{"stocke", A::valeur, false, "objet stocké"},
        {"typeDocument", A::texte, true, "genre de document"},
        {"orientation", A::texte, true, "portrait ou landscape"}},
       "{ok, orientations}",
       opMemoriserOrientation},
      {"retablirOrientations",
       "Préférences d'orientation par défaut.",
       {},
       "{ok, orientations}",
       opRetablirOrientations},
      {"decrireDocument",
       "Document A4 d'une fiche ou d'un état de plusieurs fiches.",
       {{"module", A::texte, true, roleModule},
        {"fiches", A::liste, true, "fiches (objets)"},
        {"titre", A::texte, true, "titre du document"},
        {"orientation", A::texte, true, "portrait ou landscape"},
        {"typeDocument", A::texte, true, "fiche ou liste"},
        {"structure", A::valeur, false, "identité de l'entreprise"},
        {"disposition", A::valeur, false, "disposition du tableau du module"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"}},
       "{ok, document}",
       opDecrireDocument},
      {"decrireFicheVierge",
       "Fiche de saisie vierge d'un module.",
       {{"module", A::texte, true, roleModule},
        {"structure", A::valeur, false, "identité de l'entreprise"},
        {"orientation", A::texte, true, "portrait ou landscape"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"}},
       "{ok, document, nomFichier}",
       opDecrireFicheVierge},
      {"nomFichierExport",
       "Nom d'un fichier exporté, en français et daté : une fiche par son numéro, une liste par son registre.",
       {{"module", A::texte, true, roleModule},
        {"fiche", A::valeur, false, "la fiche exportée seule (son numéro nomme le fichier)"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"},
        {"extension", A::texte, false, "\"pdf\" par défaut, ou \"csv\""}},
       "{ok, texte}",
       opNomFichierExport},
      {"ecrireCsv",
       "Texte du fichier CSV de fiches d'un module (BOM, « ; », CR LF, formules neutralisées).",
       {{"module", A::texte, true, roleModule}, {"fiches", A::liste, true, "fiches (objets), dans l'ordre affiché"}},
       "{ok, texte, nombre}",
       opEcrireCsv},
      {"lireCsv",
       "Fiches nouvelles lues d'un fichier CSV pour un module, champs calculés et automatiques remplis.",
       {{"module", A::texte, true, roleModule},
        {"texte", A::texte, true, "contenu du fichier"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"}},
       "{ok, fiches, message?}",
       opLireCsv},
      {"recapitulatifWhatsApp",
       "Récapitulatif WhatsApp d'une fiche et le numéro de la fiche (vide sans téléphone).",
       {{"module", A::texte, true, roleModule},
        {"fiche", A::objet, true, "fiche"},
        {"structure", A::valeur, false, "identité de l'entreprise"}},
       "{ok, texte, numero}",
       opRecapitulatifWhatsApp},
      {"construireDescriptionPdf",
       "Description déclarative du PDF d'un document A4.",
       {{"document", A::objet, true, "document A4"}},
       "{ok, definition}",
       opConstruireDescriptionPdf},
      {"construirePageImpression",
       "Page HTML d'impression d'un document A4.",
       {{"document", A::objet, true, "document A4"}},
       "{ok, html}",
       opConstruirePageImpression},
  };
}

}  // namespace tavrin
