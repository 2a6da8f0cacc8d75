// The UI texts and their translations from the language file.
#pragma once

struct OsdFile;

enum { UI_TEXT_COUNT = 132 };

// Indices of texts the UI code names.
enum UiTextIndex {
    UI_zyla = 0, UI_copyright1, UI_copyright2, UI_copyright3, UI_returntomain, UI_returntoprior,
    UI_anykey, UI_on, UI_off, UI_NA, UI_OK, UI_INVALID, UI_none, UI_cpu, UI_address, UI_value,
    UI_sound, UI_sound_lc, UI_stereo, UI_vectorgame, UI_screenres, UI_text, UI_volume, UI_relative,
    UI_allchannels, UI_brightness, UI_gamma, UI_vectorflicker, UI_vectorintensity, UI_overclock,
    UI_allcpus, UI_historymissing, UI_lefttriangle, UI_righttriangle, UI_uparrow,
    UI_downarrow, UI_rightarrow, UI_leftarrow,
    UI_knownproblems = 38, UI_imperfectcolors, UI_wrongcolors, UI_imperfectgraphics,
    UI_imperfectsound, UI_nosound, UI_nococktail, UI_brokengame, UI_brokenprotection,
    UI_workingclones, UI_typeok,
    UI_inputgeneral = 49, UI_dipswitches, UI_analogcontrols, UI_calibrate, UI_bookkeeping,
    UI_inputspecific, UI_gameinfo, UI_history, UI_resetgame, UI_returntogame, UI_cheat,
    UI_memorycard, UI_keyjoyspeed, UI_reverse, UI_sensitivity, UI_tickets, UI_coin, UI_locked,
    UI_enabledisablecheat = 78, UI_addeditcheat, UI_startcheat, UI_continuesearch, UI_viewresults,
    UI_restoreresults, UI_memorywatch, UI_generalhelp, UI_options, UI_reloaddatabase,
    UI_watchpoint, UI_disabled, UI_cheats, UI_watchpoints, UI_moreinfo, UI_moreinfoheader,
    UI_cheatname, UI_cheatdescription, UI_cheatactivationkey, UI_code, UI_max, UI_set,
    UI_conflict_found, UI_no_help_available, UI_watchlength, UI_watchdisplaytype,
    UI_watchlabeltype, UI_watchlabel, UI_watchx, UI_watchy, UI_watch, UI_hex, UI_decimal,
    UI_binary, UI_search_lives, UI_search_timers, UI_search_energy, UI_search_status,
    UI_search_slow, UI_search_speed, UI_search_speed_fast, UI_search_speed_medium,
    UI_search_speed_slow, UI_search_speed_veryslow, UI_search_speed_allmemory,
    UI_search_select_memory_areas, UI_search_matches_found, UI_search_noinit,
    UI_search_nosave, UI_search_done, UI_search_OK, UI_search_select_value,
    UI_search_all_values_saved, UI_search_one_match_found_added
};

// What the language file's [LangInfo] section declares.
struct LanguageInfo {
    int version;
    char langname[256];
    char fontname[256];
    char author[256];
};

// The translation for index 0-131 when one is loaded, else the built-in text.
const char *ui_text(int index);
// The built-in English text of an index.
const char *ui_text_builtin(int index);
const LanguageInfo *ui_language_info();

// Clears the translations, then reads the language file when one is given;
// returns 0.
int uisting_init(OsdFile *language_file);
// Frees every loaded translation.
void uisting_free();
