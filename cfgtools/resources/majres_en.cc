// English resources of Cfgmerge.
#include "cfgtools/resources/templates.h"
#include "ui/resources.h"

QR_RESOURCE_LIBRARY(r) {
  r.AddDialog(10, cfgtools_resources::ProgressWindow("Configuration update", "Copying file:"));
}
