// What both plug-ins do from their start to their end: the folder of their own executable, the
// resource library that must load, the binding to "Prog_PlugIn" (the editor absent: exit code 0,
// no message), one modal dialog from template 1, exit code 0 when it ends.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "plugins/link/plugin_link.h"
#include "ui/dialog.h"
#include "ui/resources.h"

namespace plugins {

// The plug-in's dialog, made on its resource module and its link.
using DialogMaker =
    std::function<std::unique_ptr<ui::Dialog>(const ui::ResourceModule& module, PlugInLink& link)>;

// Loads libraryPath (or ends the process with the dialog layer's report of a module that does
// not load), binds to the editor, runs the dialog and gives the exit code 0.
int RunPlugIn(const std::string& libraryPath, int readSize, const DialogMaker& make);

// A plug-in ignores its command line; a lone "--help" (or "-h") prints usage and gives true.
bool AnswerHelp(int argc, char** argv, const char* usage);

}  // namespace plugins
