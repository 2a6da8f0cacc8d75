// The history and information data files: free text about a game, found
// through an index of each file's entries built at the file's first use.
#pragma once

#include "zytypes.h"

struct GameRecord;
struct OsdFile;

// One index entry: where the name of an offered game stands in the file.
struct DataFileIndexEntry {
    INT64 offset;
    const GameRecord *game;     // NULL ends the index
};

enum {
    DATAFILE_TOKEN_COMMA = 0,
    DATAFILE_TOKEN_EQUALS = 1,
    DATAFILE_TOKEN_WORD = 2,
    DATAFILE_TOKEN_PARAGRAPH = 3,
    DATAFILE_TOKEN_END = -1,
    DATAFILE_MAX_ENTRIES = 2999,
    DATAFILE_TOKEN_SIZE = 256
};

// 0 when text for the game (or a game of its parent chain) was found in the
// history file or the information file; buffer holds the history text
// followed by the information text.
int datafile_collect_game_text(const GameRecord *game, char *buffer, int size);

// The steps over one open file (tests and the collection use them).
void datafile_set_file(OsdFile *file);
int datafile_read_token(char *text, INT64 *position);
// Builds the index of the open file; the number of entries.
int datafile_build_index(DataFileIndexEntry **index);
// 0 when the game's entry holds the tag and its text was copied, else 1.
int datafile_load_entry(const GameRecord *game, char *buffer, int size,
                        const DataFileIndexEntry *index, const char *tag);
// Forgets both indexes (a new program run).
void datafile_reset();
