// English resources of Skipload.
#include "cfgtools/resources/templates.h"
#include "ui/resources.h"

QR_RESOURCE_LIBRARY(r) {
  r.AddDialog(10, cfgtools_resources::ListDialog(
                      "Files not updated",
                      "Files changed here, left alone by the last configuration update:", "Cancel"));
  r.AddDialog(20, cfgtools_resources::ProgressWindow("Loading files", "Copying file:"));
  r.AddString(100, "The last configuration update left no file alone.");
  r.AddString(110, "Do you want to replace your changed files with those of the update ?");
  r.AddString(120, "The files of the update have been loaded.");
}
