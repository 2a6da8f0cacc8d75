// The cheat search: snapshots of one CPU's memory narrowed step by step to
// the addresses of a game value, and the pages that drive it.
#pragma once

#include "zytypes.h"

struct Bitmap;

struct SearchArea {
    UINT32 first;
    UINT32 last;
    int region;
    UINT8 *buffer;          // one byte per address; NULL ends a list
};

enum {
    SEARCH_MAX_AREAS = 64,
    SEARCH_START_VALUES = 0, SEARCH_LAST_VALUES, SEARCH_MATCHES, SEARCH_BACKUP_VALUES,
    SEARCH_BACKUP_MATCHES, SEARCH_LISTS,
    SEARCH_LIVES = 0, SEARCH_TIMERS, SEARCH_ENERGY, SEARCH_STATUS, SEARCH_SLOW,
    SEARCH_MAX_RESULTS = 500
};

// The search settings and progress.
struct SearchSettings {
    int cpu;
    UINT8 value;
    int delta;
    int energy_op;          // 0-6: E L G LE GE NE FE
    int status_op;          // 0 E, 1 NE
    int slow_op;
    int speed;              // 0-4
    UINT8 area_enabled[32];
    int alloc_failed;
    int state;              // 0 none, 1 started, 2 restored, 3 continued
};
SearchSettings *search_settings();
const SearchArea *search_list(int list);

void search_select_areas(int cpu);
int search_alloc_buffers(int cpu);
void search_free_all();
// Engine start: lists freed, settings back to their start values.
void search_engine_start();
// A new search of one kind (SEARCH_LIVES...); `exact` is the Shift rule of
// the lives search.
void search_start(int kind, int exact);
void search_continue(int kind, int exact);
void search_restore();
int search_match_count();
void search_add_match(int n);

// Pages: (bitmap, selection + 1) -> new selection + 1, 0 back, -1 close.
int cheat_menu_search_start(Bitmap *bitmap, int selection);
int cheat_menu_search_continue(Bitmap *bitmap, int selection);
int cheat_menu_search_results(Bitmap *bitmap, int selection);
int cheat_menu_memory_areas(Bitmap *bitmap, int selection);
int cheat_menu_options(Bitmap *bitmap, int selection);
