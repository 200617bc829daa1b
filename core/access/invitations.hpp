#pragma once
//! Team invitations: the one-time 6-digit code a collaborator joins with, its 15-minute check and
//! the message the owner sends. Pure rules: the instant, the random value and the time zone offset
//! are passed in by the caller.

#include "commun/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::int64_t dureeInvitationMs = 900'000;
//! The invitations list keeps this many, newest first.
inline constexpr std::size_t maxInvitations = 30;

//! "{base}/rejoindre-equipe?invite={code}", trailing slashes of the base removed.
std::string lienInvitation(std::string_view base, std::string_view code);

//! A new "active" invitation for the account, valid 15 minutes from `maintenantMs`; the code is the
//! random 32-bit value modulo 1 000 000, six digits with leading zeros.
json::object creerInvitation(const json::object& compte, std::string_view telephone, std::string_view base,
                             std::int64_t maintenantMs, std::uint32_t aleatoire32);

//! Empty when the invitation accepts the typed code at `maintenantMs`; otherwise the refusal. The
//! tests run in a fixed order and the first failure wins; the expiry instant itself is still valid.
std::optional<std::string> validerInvitation(const json::object& invitation, std::string_view code,
                                             std::int64_t maintenantMs);

//! The expiry of an invitation in ms: `expire_le_ms`, else the instant of `expire_le`; nullopt when neither reads.
std::optional<std::int64_t> expirationInvitation(const json::object& invitation);

//! The eighteen lines of the invitation message. `fuseauMinutes`: the local offset from UTC (east
//! positive), which gives the expiry's local hour.
std::string messageInvitation(std::string_view nomApplication, const json::object& invitation, std::string_view nomWifi,
                              std::string_view nomEmetteur, std::int64_t fuseauMinutes);

//! The list with the invitation put first and only the 30 newest kept.
json::array ajouterInvitation(const json::array& liste, const json::object& invitation);

}  // namespace tavrin
