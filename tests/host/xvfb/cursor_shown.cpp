// Tells whether the X pointer's cursor shows: prints "shown" when the
// cursor image at the pointer has a pixel that is not fully transparent,
// else "hidden" (a window that hides its cursor gives it a blank one).
//   cursor_shown
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "cursor_shown: no X display\n");
        return 1;
    }
    XFixesCursorImage *image = XFixesGetCursorImage(display);
    if (!image) {
        fprintf(stderr, "cursor_shown: no cursor image\n");
        XCloseDisplay(display);
        return 1;
    }
    bool shown = false;
    for (int i = 0; i < image->width * image->height; i++)
        if ((image->pixels[i] >> 24) & 0xff)
            shown = true;
    printf("%s\n", shown ? "shown" : "hidden");
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
