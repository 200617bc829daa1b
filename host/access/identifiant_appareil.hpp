#pragma once
//! The device's identity as the start-up screen shows it and as a synchronisation package names
//! its sender.

#include <string>
#include <string_view>

namespace tavrin {

class Preferences;
class Environnement;

//! "BLV-" and the first 8 hexadecimal digits, upper case, of the SHA-256 of "{source}|com.tavrin.blanvello".
std::string identifiantCourt(std::string_view source);

//! The source of the device's identifier: the machine identifier, trimmed, unless it is empty or
//! the fallback; else "APP-{uuid}", drawn once and kept in the device's preference tavrin-device-id
//! (when it cannot be kept, it is drawn again at the next start; the failure is in the error log).
std::string sourceIdentifiant(std::string_view sourceMachine, Preferences& preferences, Environnement& environnement);

}  // namespace tavrin
