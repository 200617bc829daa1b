// Invitation rules: the order of the checks, the exact expiry instant, the code drawn from a random
// value and the eighteen lines of the message.

#include "access/invitations.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// 2026-12-13T10:00:00.000Z
constexpr std::int64_t maintenant = 1'797'156'000'000;

// A minimal account with id, login and full name only; the invitation copies the id into
// collaborateur_id, and the message shows the full name and the login.
json::object compteAwa() {
  return {{"id", "00000000-0000-4000-8000-000000000001"}, {"identifiant", "awa"}, {"nom_complet", "Awa Diallo"}};
}

TEST(Invitations, CreationCodeLienEtExpiration) {
  // The last argument is the random value, and the code is its last six decimal digits: 4 294 967
  // 295 gives 967295. The phone is trimmed, and the base link loses its trailing slashes before
  // the path is appended.
  const json::object inv =
      creerInvitation(compteAwa(), " +242 06 ", "http://192.168.1.10:47820//", maintenant, 4'294'967'295u);
  EXPECT_EQ(inv.at("code"), "967295");
  EXPECT_EQ(inv.at("lien_local"), "http://192.168.1.10:47820/rejoindre-equipe?invite=967295");
  EXPECT_EQ(inv.at("telephone_whatsapp"), "+242 06");
  EXPECT_EQ(inv.at("cree_le"), "2026-12-13T10:00:00.000Z");
  EXPECT_EQ(inv.at("expire_le"), "2026-12-13T10:15:00.000Z");
  // Expiry is exactly 900 000 ms, fifteen minutes, after creation, and it is stored both as text
  // and as milliseconds.
  EXPECT_EQ(inv.at("expire_le_ms"), maintenant + 900'000);
  EXPECT_EQ(inv.at("statut"), "active");
  EXPECT_EQ(inv.at("collaborateur_id"), "00000000-0000-4000-8000-000000000001");
  // Small values keep their leading zeros.
  EXPECT_EQ(creerInvitation(compteAwa(), "", "", maintenant, 1'000'042u).at("code"), "000042");
}

TEST(Invitations, OrdreDesControles) {
  // 123 456 is below a million, so the code equals it.
  const json::object active = creerInvitation(compteAwa(), "", "http://h", maintenant, 123'456u);
  const std::int64_t expire = maintenant + 900'000;
  auto avec = [&](std::string_view statut) {
    json::object inv = active;
    inv["statut"] = statut;
    return inv;
  };
  // Without expire_le_ms, the expiry must be read back from the expire_le text and give the same
  // instant.
  json::object sansMs = active;
  sansMs.erase("expire_le_ms");
  struct Cas {
    const char* nom;
    json::object invitation;
    std::string code;
    std::int64_t instant;
    std::optional<std::string> attendu;
  };
  const std::string expiree = "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.";
  // The rows set competing checks against each other. The expiry instant itself is still accepted;
  // one millisecond later is not. A cancelled invitation reports cancellation even past expiry
  // with a wrong code, and past expiry a wrong code still reports expiry. Spaces around the typed
  // code are ignored.
  const Cas cas[] = {
      {"à l'instant exact d'expiration", active, "123456", expire, std::nullopt},
      {"code saisi avec espaces", active, " 123456 ", maintenant, std::nullopt},
      {"une milliseconde après", active, "123456", expire + 1, expiree},
      {"expiration lue dans expire_le", sansMs, "123456", expire + 1, expiree},
      {"expire_le seul, à l'instant exact", sansMs, "123456", expire, std::nullopt},
      {"mauvais code", active, "123457", maintenant, "Code d'invitation incorrect."},
      {"consommée avant expiration", avec("consommee"), "123456", maintenant, "Cette invitation a déjà été utilisée."},
      {"annulée passe avant consommée et expirée", avec("annulee"), "000000", expire + 1,
       "Cette invitation a été annulée."},
      {"expirée passe avant mauvais code", active, "999999", expire + 1, expiree},
  };
  // Each row gives the invitation, the typed code and the check instant; the expected optional
  // holds the refusal message and is empty when the code is accepted.
  for (const Cas& c : cas) EXPECT_EQ(validerInvitation(c.invitation, c.code, c.instant), c.attendu) << c.nom;
}

TEST(Invitations, MessageEnDixHuitLignes) {
  // Random value 42 gives code 000042.
  const json::object inv = creerInvitation(compteAwa(), "", "http://192.168.1.10:47820", maintenant, 42u);
  // UTC+1: expiry 10:15 UTC reads 11:15.
  const std::string message = messageInvitation("TAVRIN Blanvello Pro", inv, "Wi-Fi Équipe", "Jean Mbemba", 60);
  // The expected text pins every line, blank ones included, so any change to the wording or the
  // line order of the message must update this string.
  EXPECT_EQ(message,
            "*TAVRIN | Invitation à rejoindre l'équipe*\n"
            "\n"
            "Bonjour *Awa Diallo*,\n"
            "\n"
            "Votre accès collaborateur à *TAVRIN Blanvello Pro* est prêt.\n"
            "\n"
            "*1. Rejoignez le Wi-Fi de l'équipe*\n"
            "Connectez votre appareil à Wi-Fi Équipe. L'appareil maître doit être allumé et le partage local actif.\n"
            "\n"
            "*2. Ouvrez votre invitation*\n"
            "http://192.168.1.10:47820/rejoindre-equipe?invite=000042\n"
            "Code d'invitation : *000042*\n"
            "Valable jusqu'à *11:15*, soit 15 minutes après sa génération.\n"
            "\n"
            "*3. Connectez-vous à votre compte*\n"
            "Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez "
            "votre identifiant *awa*, votre mot de passe et votre PIN personnel à six chiffres.\n"
            "\n"
            "Si votre invitation a expiré, demandez-en une nouvelle à Jean Mbemba.");
  // An empty Wi-Fi name makes the message use a generic description of the team network in its
  // place.
  const std::string sansWifi = messageInvitation("TAVRIN Blanvello Pro", inv, "", "Jean Mbemba", -600);
  EXPECT_NE(sansWifi.find("Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil"), std::string::npos);
  // West of UTC the local hour wraps back over midnight: 10:15 UTC at UTC-10:30 is 23:45 the day before.
  EXPECT_NE(messageInvitation("T", inv, "", "", -630).find("*23:45*"), std::string::npos);
}

TEST(Invitations, ListeDesTrenteDernieres) {
  json::array liste;
  // Each new invitation goes to the front, and the list keeps at most thirty. After 31 additions
  // with codes 0 to 30, code 000000 is dropped, so the front is 000030 and the back 000001.
  for (std::uint32_t i = 0; i < 31; ++i)
    liste = ajouterInvitation(liste, creerInvitation(compteAwa(), "", "", maintenant + i, i));
  ASSERT_EQ(liste.size(), 30u);
  EXPECT_EQ(liste.front().at("code"), "000030");
  EXPECT_EQ(liste.back().at("code"), "000001");
}

}  // namespace
}  // namespace tavrin
