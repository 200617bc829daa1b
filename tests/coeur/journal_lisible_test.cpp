// The journal as a manager reads it: phrases of the action codes, and targets named by register
// and number.

#include "store/journal_lisible.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tavrin {
namespace {

TEST(JournalLisible, ChaqueCodeASaPhraseUnique) {
  std::set<std::string_view> codes;
  std::set<std::string_view> phrases;
  for (const ActionJournal& a : actionsDuJournal()) {
    EXPECT_TRUE(codes.insert(a.code).second) << a.code;
    EXPECT_TRUE(phrases.insert(a.phrase).second) << a.phrase;
    EXPECT_EQ(phraseAction(a.code), a.phrase);
    EXPECT_EQ(a.phrase.find('_'), std::string_view::npos) << a.phrase;
  }
  // A code a newer program wrote is shown as it is, never dropped.
  EXPECT_EQ(phraseAction("NOUVEAU_CODE"), "NOUVEAU_CODE");
}

TEST(JournalLisible, CiblesNommeesParRegistreEtNumero) {
  const struct {
    const char* cible;
    const char* numero;
    const char* attendu;
  } cas[] = {
      {"depots_tickets_linge:1ab8da51-0000-4000-8000-000000000001", "DEP-26-A0042", "Ticket dépôt linge DEP-26-A0042"},
      {"depots_tickets_linge:1ab8da51-0000-4000-8000-000000000001", "", "Ticket dépôt linge (fiche 1ab8da51)"},
      {"depots_tickets_linge", "", "Dépôts de linge et tickets pressing"},
      {"structure", "", "Identité de l'entreprise"},
      {"tous_modules", "", "Tous les registres"},
      {"zz:1", "X", "zz:1"},
  };
  for (const auto& c : cas) EXPECT_EQ(cibleLisible(c.cible, c.numero), c.attendu) << c.cible;
  EXPECT_EQ(numeroDeFiche("depots_tickets_linge", {{"numero_ticket", "DEP-26-A0042"}}), "DEP-26-A0042");
  EXPECT_EQ(numeroDeFiche("zz", {{"numero_ticket", "DEP-26-A0042"}}), "");
}

}  // namespace
}  // namespace tavrin
