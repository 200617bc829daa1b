// The merge of a synchronisation package: which incoming records are added, replace the local one,
// or are put before the person as a conflict.

#include "exchange/versions.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

json::array liste(std::string_view texte) { return json::parse(texte).as_array(); }

// Each case gives one incoming record against the same three local ones: "a" at version 2 with
// modifie_le and op_uuid, "b" at version 2 with a statut, "c" at version 3.
TEST(ComparerVersions, ChaqueCasDonneSonIssue) {
  const json::array locales = liste(R"([
    {"id": "a", "version_enregistrement": 2, "client_nom": "Awa", "modifie_le": "2026-01-01T00:00:00.000Z", "op_uuid": "o1"},
    {"id": "b", "version_enregistrement": 2, "client_nom": "Awa", "statut": "Déposé"},
    {"id": "c", "version_enregistrement": 3, "client_nom": "Awa"}
  ])");
  struct Cas {
    const char* quoi;
    const char* entrante;
    const char* issue;  // "ajout", "remplacement", "conflit" or "rien"
  };
  // The cases show the rules: an unknown id is added, a higher version replaces, a lower one is
  // dropped. At the same version a field that differs or is on one side only is a conflict, but
  // modifie_le, op_uuid and the order of fields are ignored. Training records, records without an
  // id and values that are not objects are skipped.
  const Cas cas[] = {
      {"inconnue ici", R"({"id": "z", "version_enregistrement": 1})", "ajout"},
      {"version supérieure", R"({"id": "a", "version_enregistrement": 3, "client_nom": "Awa"})", "remplacement"},
      {"même version, un champ diffère", R"({"id": "a", "version_enregistrement": 2, "client_nom": "Binta",
        "modifie_le": "2026-01-01T00:00:00.000Z", "op_uuid": "o1"})",
       "conflit"},
      {"même version, un champ d'un seul côté", R"({"id": "a", "version_enregistrement": 2, "client_nom": "Awa",
        "modifie_le": "2026-01-01T00:00:00.000Z", "op_uuid": "o1", "statut": "Prêt"})",
       "conflit"},
      {"même version, seuls modifie_le et op_uuid diffèrent", R"({"id": "a", "version_enregistrement": 2,
        "client_nom": "Awa", "modifie_le": "2027-05-05T00:00:00.000Z", "op_uuid": "o2"})",
       "rien"},
      {"même version, autre ordre des champs", R"({"statut": "Déposé", "client_nom": "Awa", "version_enregistrement": 2,
        "id": "b"})",
       "rien"},
      {"version inférieure", R"({"id": "c", "version_enregistrement": 2, "client_nom": "Binta"})", "rien"},
      {"fiche de formation", R"({"id": "y", "version_enregistrement": 1, "est_formation": true})", "rien"},
      {"sans id", R"({"version_enregistrement": 1})", "rien"},
      {"pas un objet", R"("a")", "rien"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    const json::array entrantes{json::parse(c.entrante)};
    const ComparaisonVersions r = comparerVersions("depots_tickets_linge", locales, entrantes);
    // The outcome is the first non-empty list in the order add, replace, conflict.
    const std::string issue = !r.aAjouter.empty()     ? "ajout"
                              : !r.aRemplacer.empty() ? "remplacement"
                              : !r.conflits.empty()   ? "conflit"
                                                      : "rien";
    EXPECT_EQ(issue, c.issue);
    // A single incoming record must give at most one entry across all three lists, so the chosen
    // outcome is also the only one.
    EXPECT_EQ(r.aAjouter.size() + r.aRemplacer.size() + r.conflits.size(), issue == "rien" ? 0u : 1u);
    // Only the "a" cases conflict, which is why the id and the local record are taken as "a" and
    // locales.at(0).
    if (issue == "conflit") {
      const json::value& conflit = r.conflits.at(0);
      EXPECT_EQ(conflit.at("table"), "depots_tickets_linge");
      EXPECT_EQ(conflit.at("id"), "a");
      EXPECT_EQ(conflit.at("local"), locales.at(0));
      EXPECT_EQ(conflit.at("distant"), entrantes.at(0));
      EXPECT_EQ(conflit.at("source"), "paquet");
    }
  }
}

// Each repeat of an id in the package is compared with the copy kept before it. "n" v1 is added,
// "n" v2 replaces it, and the second v2 conflicts with the first because client_nom is on one side
// only.
TEST(ComparerVersions, UnIdListeDeuxFoisSeCompareAuPremierPassage) {
  const ComparaisonVersions r =
      comparerVersions("depots_tickets_linge", json::array{},
                       liste(R"([{"id": "n", "version_enregistrement": 1}, {"id": "n", "version_enregistrement": 2},
                {"id": "n", "version_enregistrement": 2, "client_nom": "x"}])"));
  ASSERT_EQ(r.aAjouter.size(), 1u);
  ASSERT_EQ(r.aRemplacer.size(), 1u);
  EXPECT_EQ(r.aRemplacer.at(0).at("version_enregistrement"), 2);
  EXPECT_EQ(r.conflits.size(), 1u);
}

}  // namespace
}  // namespace tavrin
