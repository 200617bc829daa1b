#pragma once
//! The desktop window whose whole content is the interface, and the wait of a program that runs
//! without one.

#include <string>

namespace tavrin {

class Pont;

//! True when a desktop session can show a window (a display on Linux; always on Windows).
bool ecranDisponible();

//! Opens the window on the bridge's page and runs until the program is to end. Returns an empty
//! text when the window was shown and closed, else why it could not be shown.
//! Linux: a GTK window with WebKitGTK, closed by its own button. Windows: Microsoft Edge in app
//! mode (the default browser when Edge is missing); the program ends a few seconds after the page
//! closed, unless the LAN server is on.
std::string executerFenetre(Pont& pont);

//! A second start of the program asks the running one to open its window again. False when the
//! system has no such request (Linux: the running program's window is still open).
bool demanderFenetre();

//! Without a window: waits until the program is asked to stop (Ctrl+C, SIGTERM; on Windows also a
//! close request or the end of the session).
void attendreArret();

}  // namespace tavrin
