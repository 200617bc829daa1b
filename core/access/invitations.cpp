/*
 * Builds, checks and words team invitations, all from values the caller passes in: the clock, a
 * random 32-bit number, the link base and the local offset. creerInvitation derives a six-digit
 * code and stores the expiry, creation plus dureeInvitationMs, both as ISO text and as
 * milliseconds. validerInvitation and messageInvitation read that expiry back through
 * expirationInvitation, which prefers the millisecond field and falls back to the text. Validation
 * tests status, then expiry, then code, and returns the first refusal message, or nothing when the
 * invitation is accepted. ajouterInvitation keeps the list newest first and no longer than
 * maxInvitations.
 */
#include "access/invitations.hpp"

#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tavrin {

namespace {

// Floors rather than truncating toward zero. For a = -1 and b = 60 000, a / b is 0, the remainder
// is nonzero and the signs differ, so the result is -1.
std::int64_t divisionPlancher(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

//! "HH:MM" of an instant shifted by the local offset, 24-hour clock.
std::string heureLocale(std::int64_t ms, std::int64_t fuseauMinutes) {
  // Real offsets lie within a day; a wild value from a caller must not overflow.
  fuseauMinutes = std::clamp<std::int64_t>(fuseauMinutes, -1440, 1440);
  // After the clamp the offset adds at most ±86 400 000 ms.
  const std::int64_t local = ms + fuseauMinutes * 60'000;
  // Gives a minute of the local day in 0..1439, even before 1970. For local = -60 000, the minute
  // floor is -1 and the day floor is -1, so -1 + 1440 = 1439, printed "23:59".
  const std::int64_t minutesDuJour = divisionPlancher(local, 60'000) - divisionPlancher(local, 86'400'000) * 1440;
  // Eight bytes hold "HH:MM" and its terminator.
  std::array<char, 8> tampon{};
  std::snprintf(tampon.data(), tampon.size(), "%02d:%02d", static_cast<int>(minutesDuJour / 60),
                static_cast<int>(minutesDuJour % 60));
  return tampon.data();
}

}  // namespace

// Every trailing '/' of the base is dropped, so a base ending in "/" or "//" still gives one slash
// before rejoindre-equipe.
std::string lienInvitation(std::string_view base, std::string_view code) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + "/rejoindre-equipe?invite=" + std::string(code);
}

json::object creerInvitation(const json::object& compte, std::string_view telephone, std::string_view base,
                             std::int64_t maintenantMs, std::uint32_t aleatoire32) {
  std::array<char, 8> code{};
  // The code is the random value modulo one million, zero-padded to six digits. 4 294 967 295
  // gives "967295" and 42 gives "000042".
  std::snprintf(code.data(), code.size(), "%06u", static_cast<unsigned>(aleatoire32 % 1'000'000u));
  const std::int64_t expire = maintenantMs + dureeInvitationMs;
  return {{"code", code.data()},
          {"collaborateur_id", texteDe(compte, "id")},
          {"identifiant", texteDe(compte, "identifiant")},
          {"nom_complet", texteDe(compte, "nom_complet")},
          {"telephone_whatsapp", rogner(telephone)},
          {"lien_local", lienInvitation(base, code.data())},
          {"cree_le", isoDepuisMs(maintenantMs)},
          {"expire_le", isoDepuisMs(expire)},
          {"expire_le_ms", expire},
          {"statut", "active"}};
}

// The int64 millisecond field comes first, then a uint64 that fits in int64, then the parsed
// expire_le text. The result is empty when none of them can be read.
std::optional<std::int64_t> expirationInvitation(const json::object& invitation) {
  const json::value* ms = invitation.if_contains("expire_le_ms");
  if (ms != nullptr && ms->is_int64()) return ms->get_int64();
  if (ms != nullptr && ms->is_uint64() && ms->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(ms->get_uint64());
  return msDepuisIso(texteDe(invitation, "expire_le"));
}

std::optional<std::string> validerInvitation(const json::object& invitation, std::string_view code,
                                             std::int64_t maintenantMs) {
  const std::string_view statut = texteDe(invitation, "statut");
  // Status is checked before expiry, so a cancelled or used invitation reports that even after it
  // has expired.
  if (statut == "annulee") return "Cette invitation a été annulée.";
  if (statut == "consommee") return "Cette invitation a déjà été utilisée.";
  // An expiry that cannot be read counts as past: an invitation is never valid for ever.
  const std::optional<std::int64_t> expire = expirationInvitation(invitation);
  // An instant equal to the expiry still passes, because the test is a strict >.
  if (!expire || maintenantMs > *expire)
    return "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.";
  // Only the entered code goes through rogner; the stored code is compared as stored.
  if (texteDe(invitation, "code") != rogner(code)) return "Code d'invitation incorrect.";
  return std::nullopt;
}

std::string messageInvitation(std::string_view nomApplication, const json::object& invitation, std::string_view nomWifi,
                              std::string_view nomEmetteur, std::int64_t fuseauMinutes) {
  const std::optional<std::int64_t> expire = expirationInvitation(invitation);
  // When the expiry is unreadable, the message shows "--:--" in place of an hour.
  const std::string heure = expire ? heureLocale(*expire, fuseauMinutes) : std::string("--:--");
  const std::string wifi = nomWifi.empty() ? std::string("le réseau Wi-Fi de l'équipe") : std::string(nomWifi);
  const std::string s = "";
  // The empty entries s become blank lines between paragraphs.
  const std::array<std::string, 18> lignes{
      "*TAVRIN | Invitation à rejoindre l'équipe*",
      s,
      "Bonjour *" + std::string(texteDe(invitation, "nom_complet")) + "*,",
      s,
      "Votre accès collaborateur à *" + std::string(nomApplication) + "* est prêt.",
      s,
      "*1. Rejoignez le Wi-Fi de l'équipe*",
      "Connectez votre appareil à " + wifi + ". L'appareil maître doit être allumé et le partage local actif.",
      s,
      "*2. Ouvrez votre invitation*",
      std::string(texteDe(invitation, "lien_local")),
      "Code d'invitation : *" + std::string(texteDe(invitation, "code")) + "*",
      "Valable jusqu'à *" + heure + "*, soit 15 minutes après sa génération.",
      s,
      "*3. Connectez-vous à votre compte*",
      "Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre "
      "identifiant *" +
          std::string(texteDe(invitation, "identifiant")) +
          "*, votre mot de passe et votre PIN personnel à six chiffres.",
      s,
      "Si votre invitation a expiré, demandez-en une nouvelle à " + std::string(nomEmetteur) + "."};
  std::string message;
  // The separator goes only between entries, so the message has no trailing newline.
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    if (i > 0) message += '\n';
    message += lignes[i];
  }
  return message;
}

// The new invitation always comes first and is kept even if maxInvitations is 0. Older entries
// follow in their order until the cap, and the oldest are the ones dropped. No duplicate check is
// made.
json::array ajouterInvitation(const json::array& liste, const json::object& invitation) {
  json::array resultat;
  resultat.emplace_back(invitation);
  for (const json::value& v : liste) {
    if (resultat.size() >= maxInvitations) break;
    resultat.push_back(v);
  }
  return resultat;
}

}  // namespace tavrin
