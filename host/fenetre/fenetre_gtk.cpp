// The window on Linux: GTK 3 and WebKitGTK 4.1.

#include "commun/fabricant.hpp"
#include "fenetre/fenetre.hpp"

#include "pont/pont.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace tavrin {

namespace {

constexpr int largeur = 1200;
constexpr int hauteur = 800;
constexpr int largeurMinimale = 360;
constexpr int hauteurMinimale = 560;

}  // namespace

bool ecranDisponible() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::string executerFenetre(Pont& pont) {
  const std::string adresse = pont.adresse();
  // Numbers and dates are formatted by the program itself: the C locale stays in force.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) return "affichage graphique indisponible";

  GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(fenetre, "main");
  gtk_window_set_title(GTK_WINDOW(fenetre), std::string(fabricant::produit).c_str());
  gtk_window_set_default_size(GTK_WINDOW(fenetre), largeur, hauteur);
  gtk_window_set_resizable(GTK_WINDOW(fenetre), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(fenetre), TRUE);
  GdkGeometry minimum{};
  minimum.min_width = largeurMinimale;
  minimum.min_height = hauteurMinimale;
  gtk_window_set_geometry_hints(GTK_WINDOW(fenetre), nullptr, &minimum, GDK_HINT_MIN_SIZE);

  WebKitWebView* vue = WEBKIT_WEB_VIEW(webkit_web_view_new());
  WebKitSettings* reglages = webkit_web_view_get_settings(vue);
  webkit_settings_set_enable_developer_extras(reglages, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(reglages, TRUE);
  gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue));
  g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(vue, adresse.c_str());
  gtk_widget_show_all(fenetre);
  gtk_window_present(GTK_WINDOW(fenetre));
  // Ctrl+C and SIGTERM are blocked for every thread (see main): one waits for them and closes the
  // window from the main loop, as the close button would.
  std::thread([] {
    attendreArret();
    g_idle_add(
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }).detach();
  gtk_main();
  return {};
}

bool demanderFenetre() { return false; }

void attendreArret() {
  sigset_t signaux;
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGINT);
  sigaddset(&signaux, SIGTERM);
  int recu = 0;
  sigwait(&signaux, &recu);
}

}  // namespace tavrin
