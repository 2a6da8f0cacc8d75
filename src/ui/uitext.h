// The UI texts and their translations from the language file.
#pragma once

struct OsdFile;

// 0 when the texts were loaded (the language file may be NULL).
int uisting_init(OsdFile *language_file);
void uisting_free();
