#ifndef PLATFORM_PLUGINS_PLUGIN_EXPORT_H_
#define PLATFORM_PLUGINS_PLUGIN_EXPORT_H_

// Marks the functions a plugin library exports. Each library builds with
// FLUTTER_PLUGIN_IMPL defined; the executable imports them.
#if defined(_WIN32)
#ifdef FLUTTER_PLUGIN_IMPL
#define FLUTTER_PLUGIN_EXPORT __declspec(dllexport)
#else
#define FLUTTER_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define FLUTTER_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#endif  // PLATFORM_PLUGINS_PLUGIN_EXPORT_H_
