// The UI texts. The built-in English texts need no loading; translations
// from a language file join them with the UI.
#include "ui/uitext.h"

int uisting_init(OsdFile *) { return 0; }
void uisting_free() {}
