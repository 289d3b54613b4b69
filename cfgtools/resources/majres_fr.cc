// French resources of Cfgmerge (cp1252 texts).
#include "cfgtools/resources/templates.h"
#include "ui/resources.h"

QR_RESOURCE_LIBRARY(r) {
  r.AddDialog(10, cfgtools_resources::ProgressWindow("Mise \xE0 jour de la configuration",
                                                     "Copie du fichier :"));
}
