// The history and information data files. A file is read as tokens: words,
// "," and "=", paragraph breaks (two line ends in a row) and the end.
#include "ui/datafile.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "driver.h"
#include "osd.h"
#include "base/guardalloc.h"
#include "base/reset.h"

namespace {

// The open data file is the caller's; the two indexes are owned.
struct DataFileState {
    OsdFile *current_file;
    // Offset of the next character to be read. It is counted here rather than asked of the file,
    // so each seek must set it too.
    INT64 current_position;
    DataFileIndexEntry *history_index;
    DataFileIndexEntry *info_index;
};
DataFileState df;

int next_char()
{
    int c = osd_file_getc(df.current_file);
    // The end of the file is not a character and must not advance the position.
    if (c >= 0)
        df.current_position++;
    return c;
}

// Undoes one next_char, position included. An end-of-file result is ignored, so callers can pass
// back whatever they read.
void put_back(int c)
{
    if (c >= 0) {
        osd_file_ungetc(c, df.current_file);
        df.current_position--;
    }
}

// After a CR or LF: consumes the LF of a CR LF pair.
void finish_line_end(int c)
{
    if (c == '\r') {
        int n = next_char();
        if (n != '\n')
            put_back(n);
    }
}

// Only the start of the word has to match, in any letter case: "$INFO" and "$info2" both match
// "$info".
bool prefix_nocase(const char *word, const char *prefix)
{
    return strncasecmp(word, prefix, strlen(prefix)) == 0;
}

// Finds a game by its name, ignoring case, in a list that ends with a null pointer.
const GameRecord *offered_game(const char *name)
{
    const GameRecord *const *games = driver_games();
    for (int i = 0; games[i]; i++)
        if (strcasecmp(games[i]->name, name) == 0)
            return games[i];
    return nullptr;
}

// Appends text to the buffer unless it would reach the buffer's length.
bool text_append(char *buffer, int size, int *len, const char *text)
{
    int n = (int)strlen(text);
    // Equality is refused too, since the terminator needs a place: with size 10 and 5 characters
    // stored, 4 more fit but 5 do not. The text is added whole or not at all.
    if (*len + n >= size)
        return false;
    memcpy(buffer + *len, text, (size_t)n + 1);
    *len += n;
    return true;
}

// Loads the tagged text of the game or the first game of its parent chain
// that has it; 0 when found.
int load_along_parents(const GameRecord *game, char *buffer, int size,
                       const DataFileIndexEntry *index, const char *tag)
{
    // The depth limit ends the walk even if the parent links form a loop.
    for (int depth = 0; game && depth < 16; depth++, game = game->parent)
        if (datafile_load_entry(game, buffer, size, index, tag) == 0)
            return 0;
    return 1;
}

// Returns 0 when text was found, 1 when there was none and -1 when the file could not be opened.
// The file is opened on each call, but its index is kept.
int collect_from(const char *name, DataFileIndexEntry **index, const GameRecord *game,
                 char *buffer, int size, const char *tag)
{
    if (!name || !name[0] || size <= 1)
        return 1;
    OsdFile *f = osd_fopen(nullptr, name, FT_DATA_FILE, 0);
    if (!f)
        return -1;
    datafile_set_file(f);
    // Built once, then reused with its stored offsets. After a failed build the pointer is still
    // null, so the next call tries again.
    if (!*index)
        datafile_build_index(index);
    int result = *index ? load_along_parents(game, buffer, size, *index, tag) : 1;
    osd_file_close(f);
    df.current_file = nullptr;
    return result;
}

}  // namespace

void datafile_set_file(OsdFile *file)
{
    df.current_file = file;
    df.current_position = 0;
}

// Returns the kind of the next token and sets position to its first character. text is filled only
// for a word, is empty for the other kinds, and must hold DATAFILE_TOKEN_SIZE characters.
int datafile_read_token(char *text, INT64 *position)
{
    text[0] = 0;
    for (;;) {
        *position = df.current_position;
        int c = next_char();
        if (c < 0)
            return DATAFILE_TOKEN_END;
        if (c == ' ' || c == '\t')
            continue;
        if (c == '\r' || c == '\n') {
            finish_line_end(c);
            int n = next_char();
            // Two equal line ends with nothing between them make a paragraph. For CR LF CR LF,
            // each LF is consumed with its CR, so the two CRs are compared. A single line end only
            // separates words.
            if (n == c) {
                finish_line_end(n);
                return DATAFILE_TOKEN_PARAGRAPH;
            }
            put_back(n);
            continue;
        }
        if (c == ',')
            return DATAFILE_TOKEN_COMMA;
        if (c == '=')
            return DATAFILE_TOKEN_EQUALS;
        // Remaining control characters are skipped like blanks.
        if (c < '!')
            continue;
        int len = 0;
        while (c >= 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',' &&
               c != '=') {
            // Words longer than the token buffer keep their first 254
            // characters, leaving room for the space the loader appends.
            if (len < DATAFILE_TOKEN_SIZE - 2)
                text[len++] = (char)c;
            c = next_char();
        }
        // The character that ended the word may be a token itself, such as a comma or line end, so
        // the next call has to see it.
        put_back(c);
        text[len] = 0;
        return DATAFILE_TOKEN_WORD;
    }
}

// Looks for "$info = name, name, ..." and records the first name in each list that belongs to an
// offered game. The open file is read from its start.
int datafile_build_index(DataFileIndexEntry **index)
{
    *index = nullptr;
    if (osd_file_seek(df.current_file, 0, 0) != 0)
        return 0;
    df.current_position = 0;
    // The extra entry holds the null game that ends the index when it is full.
    DataFileIndexEntry *idx =
        (DataFileIndexEntry *)guarded_calloc(DATAFILE_MAX_ENTRIES + 1, sizeof(DataFileIndexEntry));
    if (!idx)
        return 0;
    int count = 0;
    char token[DATAFILE_TOKEN_SIZE];
    INT64 pos;
    int kind = datafile_read_token(token, &pos);
    while (kind != DATAFILE_TOKEN_END && count < DATAFILE_MAX_ENTRIES) {
        if (kind != DATAFILE_TOKEN_WORD || !prefix_nocase(token, "$info")) {
            kind = datafile_read_token(token, &pos);
            continue;
        }
        kind = datafile_read_token(token, &pos);
        // The token just read is looked at again by the outer loop, since it may itself be the
        // next "$info".
        if (kind != DATAFILE_TOKEN_EQUALS)
            continue;
        for (;;) {
            kind = datafile_read_token(token, &pos);
            if (kind != DATAFILE_TOKEN_WORD)
                break;
            const GameRecord *g = offered_game(token);
            if (g) {
                // This is where the name starts, after "$info" and "=". A read from here therefore
                // meets "$info" again only at the following entry.
                idx[count].offset = pos;
                idx[count].game = g;
                count++;
                kind = datafile_read_token(token, &pos);
                break;
            }
            kind = datafile_read_token(token, &pos);
            if (kind != DATAFILE_TOKEN_COMMA)
                break;
        }
    }
    idx[count].game = nullptr;
    *index = idx;
    return count;
}

// Copies the text under the tag in the game's entry. The current file must be the one the index
// was built from. The buffer is emptied first, so it is a valid string when nothing is found.
int datafile_load_entry(const GameRecord *game, char *buffer, int size,
                        const DataFileIndexEntry *index, const char *tag)
{
    if (size <= 0)
        return 1;
    buffer[0] = 0;
    const DataFileIndexEntry *e = index;
    while (e->game && e->game != game)
        e++;
    if (!e->game)
        return 1;
    if (osd_file_seek(df.current_file, e->offset, 0) != 0)
        return 1;
    df.current_position = e->offset;

    char token[DATAFILE_TOKEN_SIZE + 2];
    INT64 pos;
    bool found = false, after_paragraph = false;
    int len = 0;
    for (;;) {
        int kind = datafile_read_token(token, &pos);
        if (kind == DATAFILE_TOKEN_END)
            break;
        // Everything before the tag is skipped. Another "$info" means the next entry has begun, so
        // this one lacks the tag.
        if (!found) {
            if (kind == DATAFILE_TOKEN_WORD && prefix_nocase(token, tag))
                found = true;
            else if (kind == DATAFILE_TOKEN_WORD && prefix_nocase(token, "$info"))
                return 1;
            continue;
        }
        // A word starting with "$" ends the text only directly after a paragraph break; elsewhere
        // it is copied as ordinary text.
        if (kind == DATAFILE_TOKEN_WORD && token[0] == '$' && after_paragraph)
            break;
        after_paragraph = kind == DATAFILE_TOKEN_PARAGRAPH;
        if (kind == DATAFILE_TOKEN_PARAGRAPH) {
            // Single line ends never arrive here as tokens, so the lines of a paragraph are joined
            // by spaces and only the break itself becomes a newline.
            if (!text_append(buffer, size, &len, "\n"))
                break;
            continue;
        }
        if (kind == DATAFILE_TOKEN_COMMA) {
            // Each word was stored with a space after it. Removing that space turns "one " and ","
            // into "one, " instead of "one , ".
            if (len > 0 && buffer[len - 1] == ' ')
                buffer[--len] = 0;
            strcpy(token, ",");
        } else if (kind == DATAFILE_TOKEN_EQUALS) {
            strcpy(token, "=");
        }
        strcat(token, " ");
        // A full buffer ends the copy, but the text stored so far stays and still counts as found.
        if (!text_append(buffer, size, &len, token))
            break;
    }
    return found ? 0 : 1;
}

// Puts the history text first and the information text straight after it in the same buffer. One
// of the two is enough for success.
int datafile_collect_game_text(const GameRecord *game, char *buffer, int size)
{
    if (size <= 0)
        return 1;
    buffer[0] = 0;
    int history = collect_from(path_options.history_file ? path_options.history_file : "history.dat", &df.history_index, game, buffer, size,
                               "$bio");
    // The second text gets only the space left, and starts on the first one's terminator.
    int used = (int)strlen(buffer);
    int info = collect_from(path_options.zylainfo_file ? path_options.zylainfo_file : "zylainfo.dat", &df.info_index, game, buffer + used,
                            size - used, "$zyla");
    if (info < 0)
        return history == 0 ? 0 : 1;
    return history == 0 || info == 0 ? 0 : 1;
}

// Clearing the pointers after freeing them makes the next collection build both indexes again.
void datafile_reset()
{
    guarded_free(df.history_index);
    guarded_free(df.info_index);
    df = {};
}
MODULE_RESET(datafile_reset);
