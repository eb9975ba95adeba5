// Counts the X server resources held by the client that owns a window, by type, for the soak runs.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Finds the client whose id range holds the given window and prints six counts on one line: the
// five named types in the order of the table, then all the rest. It ends with 2 on wrong usage,
// and with 1 when the display, a query or the search for the owner fails.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr,
                "usage: %s WINDOW-ID\n"
                "prints the owning client's windows, GCs, pixmaps, GLX contexts, colormaps and all other resources\n",
                argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    // Base 0 lets the id be given in decimal or, with 0x in front, in hexadecimal.
    XID window = (XID)strtoul(argv[1], nullptr, 0);
    int clientCount = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(display, &clientCount, &clients)) return 1;
    // A resource's id is its client's base with bits inside the client's mask.
    XID base = 0;
    int found = 0;
    for (int i = 0; i < clientCount; ++i) {
        // With base 0x2400000 and mask 0x1fffff, window 0x2400007 loses its low bits and equals
        // the base, so that client owns it.
        if ((window & ~clients[i].resource_mask) == clients[i].resource_base) {
            base = clients[i].resource_base;
            found = 1;
        }
    }
    XFree(clients);
    if (!found) {
        fprintf(stderr, "%s: no client owns %s\n", argv[0], argv[1]);
        return 1;
    }
    int typeCount = 0;
    XResType* types = nullptr;
    if (!XResQueryClientResources(display, base, &typeCount, &types)) return 1;
    const char* named[] = {"WINDOW", "GC", "PIXMAP", "GLXContext", "COLORMAP"};
    unsigned counts[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < typeCount; ++i) {
        char* name = XGetAtomName(display, types[i].resource_type);
        // Slot 5 gathers every type outside the table, and those whose name could not be fetched.
        int slot = 5;
        for (int k = 0; k < 5; ++k)
            if (name && !strcmp(name, named[k])) slot = k;
        counts[slot] += types[i].count;
        if (name) XFree(name);
    }
    XFree(types);
    printf("%u %u %u %u %u %u\n", counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
    XCloseDisplay(display);
    return 0;
}
