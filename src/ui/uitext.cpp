// The UI texts: 132 built-in English texts by index, and translations read
// from a language file's [Strings] section.
#include "ui/uitext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "osd.h"
#include "base/guardalloc.h"
#include "base/reset.h"

namespace {

// Serves each UI text by index, giving the loaded translation when there is one and the English
// table entry otherwise. Loading goes line by line: a bracketed line selects the section, LangInfo
// lines fill the header fields, and in Strings a line equal to an English entry is followed by its
// translation. The copies sit in one shared state block, and freeing them nulls their slots, so
// lookups fall back to English. The table's order must match UiTextIndex, because a text's
// position is its index.
const char *const builtin_texts[UI_TEXT_COUNT + 1] = {
    "ZYLA",
    "Usage of emulators in conjunction with ROMs you don't own is forbidden by copyright law.",
    "IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"%s\" ON THIS EMULATOR, PRESS ESC.",
    "Otherwise, type OK to continue",
    "Return to Main Menu",
    "Return to Prior Menu",
    "Press Any Key",
    "On",
    "Off",
    "NA",
    "OK",
    "INVALID",
    "(none)",
    "CPU",
    "Address",
    "Value",
    "Sound",
    "sound",
    "stereo",
    "Vector Game",
    "Screen Resolution",
    "Text",
    "Volume",
    "Relative",
    "ALL CHANNELS",
    "Brightness",
    "Gamma",
    "Vector Flicker",
    "Vector Intensity",
    "Overclock",
    "ALL CPUS",
    "History not available",
    "\x11",
    "\x10",
    "\x18",
    "\x19",
    "\x1a",
    "\x1b",
    "There are known problems with this game:",
    "The colors aren't 100% accurate.",
    "The colors are completely wrong.",
    "The video emulation isn't 100% accurate.",
    "The sound emulation isn't 100% accurate.",
    "The game lacks sound.",
    "Screen flipping in cocktail mode is not supported.",
    "THIS GAME DOESN'T WORK PROPERLY",
    "The game has protection which isn't fully emulated.",
    "There are working clones of this game. They are:",
    "Type OK to continue",
    "Input (general)",
    "Dip Switches",
    "Analog Controls",
    "Calibrate Joysticks",
    "Bookkeeping Info",
    "Input (this game)",
    "Game Information",
    "Game History",
    "Reset Game",
    "Return to Game",
    "Cheat",
    "Memory Card",
    "Key/Joy Speed",
    "Reverse",
    "Sensitivity",
    "Tickets dispensed",
    "Coin",
    "(locked)",
    "Load Memory Card",
    "Eject Memory Card",
    "Create Memory Card",
    "Call Memory Card Manager (RESET)",
    "Failed To Load Memory Card!",
    "Load OK!",
    "Memory Card Ejected!",
    "Memory Card Created OK!",
    "Failed To Create Memory Card!",
    "(It already exists ?)",
    "DAMN!! Internal Error!",
    "Enable/Disable a Cheat",
    "Add/Edit a Cheat",
    "Start a New Cheat Search",
    "Continue Search",
    "View Last Results",
    "Restore Previous Results",
    "Configure Watchpoints",
    "General Help",
    "Options",
    "Reload Database",
    "Watchpoint",
    "Disabled",
    "Cheats",
    "Watchpoints",
    "More Info",
    "More Info for",
    "Name",
    "Description",
    "Activation Key",
    "Code",
    "Max",
    "Set",
    "Cheat conflict found: disabling",
    "Help not available yet",
    "Number of bytes",
    "Display Type",
    "Label Type",
    "Label",
    "X Position",
    "Y Position",
    "Watch",
    "Hex",
    "Decimal",
    "Binary",
    "Lives (or another value)",
    "Timers (+/- some value)",
    "Energy (greater or less)",
    "Status (bits or flags)",
    "Slow But Sure (changed or not)",
    "Default Search Speed",
    "Fast",
    "Medium",
    "Slow",
    "Very Slow",
    "All Memory",
    "Select Memory Areas",
    "Matches found",
    "Search not initialized",
    "No previous values saved",
    "Previous values already restored",
    "Restoration successful",
    "Select a value",
    "All values saved",
    "One match found - added to list",
    nullptr,
};

// Translations read from the language file (owned) and its header fields.
struct UiTextState {
    // A null slot means that the index has no translation. The loader stops before the extra slot
    // at the end, so that one stays null.
    char *translations[UI_TEXT_COUNT + 1];
    LanguageInfo language_info;
};
UiTextState ut;

// Reads one line and removes the line end the reader leaves; NULL at the end.
char *text_read_line(char *buffer, int size, OsdFile *file)
{
    if (!osd_file_read_line(buffer, size, file))
        return nullptr;
    // Forces an end inside the buffer even if the reader filled it completely, so the search below
    // cannot run past it.
    buffer[size - 1] = 0;
    // Without a line end, strcspn gives the full length and this only rewrites the existing
    // terminator.
    buffer[strcspn(buffer, "\r\n")] = 0;
    return buffer;
}

void text_copy_field(char *dest, const char *value)
{
    // 256 is the size of each LanguageInfo text field; a longer value is cut to 255 characters and
    // still terminated.
    snprintf(dest, 256, "%s", value);
}

void text_read_language_file(OsdFile *file)
{
    char line[256];
    // Empty until the first bracketed line, so lines before it belong to neither section and are
    // passed over.
    char section[256] = "";
    while (text_read_line(line, sizeof(line), file)) {
        // Applies to keys and English texts only. A translation is read separately below, so it
        // may be empty or begin with a semicolon.
        if (line[0] == ';' || line[0] == 0)
            continue;
        if (line[0] == '[') {
            // The line holds at most 255 characters, so n is at most 254 and the name fits with
            // its terminator. Without a closing bracket the rest of the line is the name.
            size_t n = strcspn(line + 1, "]");
            memcpy(section, line + 1, n);
            section[n] = 0;
            continue;
        }
        if (strcmp(section, "LangInfo") == 0) {
            // The first equals sign splits the line, so a value may contain more of them. Spaces
            // are not trimmed: "Font =x" yields the key "Font " and matches nothing.
            char *eq = strchr(line, '=');
            if (!eq)
                continue;
            *eq = 0;
            const char *value = eq + 1;
            if (strcmp(line, "Version") == 0)
                sscanf(value, "%d", &ut.language_info.version);
            else if (strcmp(line, "Language") == 0)
                text_copy_field(ut.language_info.langname, value);
            else if (strcmp(line, "Author") == 0)
                text_copy_field(ut.language_info.author, value);
            else if (strcmp(line, "Font") == 0)
                text_copy_field(ut.language_info.fontname, value);
        } else if (strcmp(section, "Strings") == 0) {
            for (int i = 0; i < UI_TEXT_COUNT; i++) {
                // The match is exact and case-sensitive, which keeps "Sound" and "sound" apart.
                // After a line that matches no entry, the next line is handled as an ordinary one.
                if (strcmp(line, builtin_texts[i]) != 0)
                    continue;
                char translated[256];
                if (!text_read_line(translated, sizeof(translated), file))
                    return;
                char *copy = guarded_strdup(translated);
                if (copy) {
                    // When a text occurs twice the later translation wins. The old one is released
                    // only once the new copy exists, so a failed allocation keeps it.
                    guarded_free(ut.translations[i]);
                    ut.translations[i] = copy;
                }
                break;
            }
        }
    }
}

}  // namespace

const char *ui_text(int index)
{
    if (index < 0 || index >= UI_TEXT_COUNT)
        return "";
    return ut.translations[index] ? ut.translations[index] : builtin_texts[index];
}

const char *ui_text_builtin(int index)
{
    return (index < 0 || index >= UI_TEXT_COUNT) ? "" : builtin_texts[index];
}

const LanguageInfo *ui_language_info() { return &ut.language_info; }

int uisting_init(OsdFile *language_file)
{
    // A second load without a free in between would lose what the slots
    // hold, so the old translations are released here.
    uisting_free();
    // Fields that the new file does not declare then read as 0 or empty, not as the previous
    // file's values.
    memset(&ut.language_info, 0, sizeof(ut.language_info));
    if (language_file)
        text_read_language_file(language_file);
    return 0;
}

void uisting_free()
{
    // Iterating by reference lets the loop null the slot itself, so a second call finds nothing
    // left to release.
    for (char *&t : ut.translations) {
        guarded_free(t);
        t = nullptr;
    }
}

static void uisting_reset_state()
{
    // Must come before the assignment, which overwrites the only pointers to the copies.
    uisting_free();
    ut = {};
}
MODULE_RESET(uisting_reset_state);
