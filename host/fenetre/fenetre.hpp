#pragma once
//! The desktop window whose whole content is the interface, and the wait of a program that runs
//! without one.

#include <string>

namespace tavrin {

//! True when a desktop session can show a window (a display on Linux; always on Windows).
bool ecranDisponible();

//! Opens the window "main" on the address and runs its event loop until it is closed. Returns an
//! empty text when the window was shown and closed, else why it could not be shown.
std::string executerFenetre(const std::string& adresse);

//! Without a window: waits until the program is asked to stop (Ctrl+C, SIGTERM).
void attendreArret();

}  // namespace tavrin
