/* A plug-in library for the plug-in repository test. PLUGIN_NAME gives the
 * name it reports; PLUGIN_FILLS_BUFFER makes it fill the whole buffer without
 * a terminating zero; PLUGIN_NAMELESS leaves out the export. */
#include <string.h>

#define PLUGIN_TEXT_(x) #x
#define PLUGIN_TEXT(x) PLUGIN_TEXT_(x)

#ifndef PLUGIN_NAMELESS
__attribute__((visibility("default"))) void GetPluginName(char* buffer, int size) {
#ifdef PLUGIN_FILLS_BUFFER
    memset(buffer, 'x', (size_t)size);
#else
    strncpy(buffer, PLUGIN_TEXT(PLUGIN_NAME), (size_t)size - 1);
#endif
}
#else
__attribute__((visibility("default"))) int SomethingElse(void) { return 1; }
#endif
