#ifndef HOST_PLUGIN_REGISTRANT_H_
#define HOST_PLUGIN_REGISTRANT_H_

#include "platform/flutter/plugin_registry.h"

// Registers the thirteen plugins, in the table's fixed order, each with the
// registrar `registry` gives for its name. A plugin that fails does not
// stop the others.
void RegisterPlugins(flutter::PluginRegistry* registry);

#endif  // HOST_PLUGIN_REGISTRANT_H_
