// French resources of Skipload (cp1252 texts).
#include "cfgtools/resources/templates.h"
#include "ui/resources.h"

QR_RESOURCE_LIBRARY(r) {
  r.AddDialog(10, cfgtools_resources::ListDialog(
                      "Fichiers non mis \xE0 jour",
                      "Fichiers modifi\xE9s ici, laiss\xE9s de c\xF4t\xE9 par la derni\xE8re mise \xE0 jour :",
                      "Annuler"));
  r.AddDialog(20, cfgtools_resources::ProgressWindow("Chargement des fichiers", "Copie du fichier :"));
  r.AddString(100, "Aucun fichier n'a \xE9t\xE9 laiss\xE9 de c\xF4t\xE9 par la derni\xE8re mise \xE0 jour.");
  r.AddString(110, "Voulez-vous remplacer vos fichiers modifi\xE9s par ceux de la mise \xE0 jour ?");
  r.AddString(120, "Les fichiers de la mise \xE0 jour ont \xE9t\xE9 charg\xE9s.");
}
