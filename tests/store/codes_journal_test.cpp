// Every action code the host writes into the journal has its French phrase: the host's sources are
// read for the codes given to the journal's writers.

#include "commun/contenu.hpp"
#include "store/journal_lisible.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace tavrin {
namespace {

TEST(CodesDuJournal, ChaqueCodeEcritParLHoteASaPhrase) {
  const std::regex appel(R"((ajouterAuJournal|journaliser|journaliserPartage)\()");
  const std::regex code(R"re("([A-Z][A-Z_]{4,})")re");
  std::set<std::string> trouves;
  for (const auto& entree : std::filesystem::recursive_directory_iterator(test::racineDuDepot() / "host")) {
    if (entree.path().extension() != ".cpp") continue;
    const std::string texte = test::lireTexte(entree.path());
    for (auto a = std::sregex_iterator(texte.begin(), texte.end(), appel); a != std::sregex_iterator(); ++a) {
      // The call's arguments, up to the end of its statement.
      const auto debut = texte.begin() + a->position() + a->length();
      const auto fin = texte.begin() + static_cast<std::ptrdiff_t>(texte.find(';', a->position()));
      for (auto c = std::sregex_iterator(debut, fin, code); c != std::sregex_iterator(); ++c) trouves.insert((*c)[1]);
    }
  }
  ASSERT_GE(trouves.size(), 20u) << "les écritures du journal n'ont pas été trouvées dans les sources";
  for (const std::string& c : trouves) EXPECT_NE(phraseAction(c), c) << "code sans phrase : " << c;
}

}  // namespace
}  // namespace tavrin
