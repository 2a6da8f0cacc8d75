/*
 * Turns a path into CRC-32 and length pairs and looks each pair up in the ROM lists of the games
 * from frontend_games. romident_path sorts the path by kind: a directory is expanded one level and
 * its entries come back through romident_path, while archives and plain files go to their own
 * readers. Both readers end in romident_report, which prints the matches and folds the outcome
 * into ident_result. That result builds up over calls and nothing here clears it, so a caller
 * wanting a fresh summary must zero it first.
 */
#include "host/romident.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "driver.h"
#include "formats/zip.h"
#include "host/audit.h"
#include "host/frontend.h"
#include "platform/plat.h"
#include "platform/plat_file.h"
#include "romload.h"

int ident_result;
int ident_quiet;

void romident_report(const char *name, UINT32 crc, UINT64 length)
{
    if (!ident_quiet) {
        const char *base = name;
        for (const char *p = name; *p; p++)
            if (*p == '/' || *p == '\\')
                base = p + 1;
        printf("%-12s ", base);
    }
    int matches = 0;
    for (const GameRecord *const *g = frontend_games(); *g; g++) {
        const RomModule *list = romlist_of_game(*g);
        for (const RomModule *region = audit_first_region(list); region;
             region = romlist_region_after(region))
            for (const RomModule *file = romlist_region_first_file(region); file;
                 file = romlist_file_after(file)) {
                // A listed CRC equal to the complement of the file's CRC also counts as a match,
                // but is printed as BAD.
                bool good = file->crc == crc, bad = file->crc == ~crc;
                if (!good && !bad)
                    continue;
                if (!ident_quiet) {
                    // Thirteen blanks equal the width of the name column, so second and later
                    // matches line up under the first.
                    if (matches)
                        printf("%13s", "");
                    printf(good ? "= %-12s  %s\n" : "= (BAD) %-12s  %s\n",
                           file->name ? file->name : "", (*g)->description ? (*g)->description : "");
                }
                matches++;
            }
    }
    if (matches) {
        // Merges this file into the summary: 0 becomes 1 and 2 becomes 3, while 1 and 3 already
        // record a find and stay.
        if (ident_result == 0)
            ident_result = 1;
        else if (ident_result == 2)
            ident_result = 3;
        return;
    }
    // Strips factors of two, so a power of two ends at 1 and other sizes at an odd number above
    // it: 65536 gives 1, 49152 gives 3. The test for zero keeps an empty length from looping
    // forever.
    while (length && !(length & 1))
        length >>= 1;
    // A size that is not a power of two returns before ident_result is touched, so such a file
    // does not count as unmatched.
    if (length >= 2) {
        if (!ident_quiet)
            printf("NOT A ROM\n");
        return;
    }
    if (!ident_quiet)
        printf("NO MATCH\n");
    if (ident_result == 0)
        ident_result = 2;
    else if (ident_result == 1)
        ident_result = 3;
}

// The CRC is taken over the file in blocks, so a large file needs no buffer
// of its own size; a file that cannot be read to its end reports nothing.
void romident_file(const char *path)
{
    // a FIFO or a device is named and not waited on
    int not_regular = 0;
    FILE *f = plat_fopen_regular(path, &not_regular);
    if (!f && not_regular && !ident_quiet)
        printf("%s: not a regular file\n", path);
    if (!f)
        return;
    UINT64 length = 0;
    // A failed seek leaves the length at 0, which the next check treats like an empty file:
    // closed, with no report.
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t end = ftello(f);
        length = end > 0 ? (UINT64)end : 0;
    }
    if (length == 0 || fseeko(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return;
    }
    // Static, so the 64 KB stay off the stack; two calls must not run at the same time.
    static unsigned char block[65536];
    uLong crc = crc32(0L, Z_NULL, 0);
    UINT64 done = 0;
    while (done < length) {
        // The last block is cut to what remains: 150000 bytes are read as 65536, 65536 and 18928.
        size_t want = length - done < sizeof(block) ? (size_t)(length - done) : sizeof(block);
        size_t got = fread(block, 1, want, f);
        if (got != want)
            break;
        crc = crc32(crc, block, (uInt)got);
        done += got;
    }
    fclose(f);
    if (done == length)
        romident_report(path, (UINT32)crc, length);
}

void romident_zip(const char *path)
{
    ZipArchive *zip = zip_open(path);
    if (!zip)
        return;
    std::string name;
    while (ZipEntry *entry = zip_read_next_entry(zip)) {
        // Members without data, such as directory entries, are skipped. For the others the CRC and
        // size come from the archive's entry, so nothing is unpacked here.
        if (!entry->uncompressed_size)
            continue;
        name = std::string(path) + "/" + (entry->name ? entry->name : "");
        romident_report(name.c_str(), entry->crc32, entry->uncompressed_size);
    }
    zip_close(zip);
}

// Entries in name order, so that the report does not depend on the order
// the file system keeps them in.
void romident_directory(const char *path)
{
    PlatDir dir;
    if (plat_dir_open(&dir, path) != 0)
        return;
    std::vector<std::string> names;
    // Skipping names with a leading dot drops "." and ".." along with hidden files.
    while (const PlatDirEntry *entry = plat_dir_next(&dir))
        if (entry->name[0] != '.')
            names.push_back(entry->name);
    plat_dir_close(&dir);
    std::sort(names.begin(), names.end());
    // Descend is 0 here, so a subdirectory is passed over silently instead of being walked.
    for (const std::string &entry : names)
        romident_path((std::string(path) + "/" + entry).c_str(), 0);
}

void romident_path(const char *path, int descend)
{
    PlatFileStat st;
    if (plat_stat(path, &st) != 0) {
        printf("%s: %s\n", path, strerror(errno));
        return;
    }
    if (st.is_dir) {
        if (descend)
            romident_directory(path);
        return;
    }
    // A pipe or device would block the read or never end: only regular
    // files are identified.
    if (!st.is_file) {
        if (!ident_quiet)
            printf("%s: not a regular file\n", path);
        return;
    }
    size_t len = strlen(path);
    // The length test keeps path + len - 4 from pointing before the start of a short path.
    if (len >= 4 && !strcasecmp(path + len - 4, ".zip"))
        romident_zip(path);
    else
        romident_file(path);
}

int wildcard_compare8(const char *a, const char *b)
{
    char s[2][9];
    const char *in[2] = {a ? a : "", b ? b : ""};
    for (int k = 0; k < 2; k++) {
        const char *t = in[k][0] ? in[k] : "*";
        bool star = false;
        for (int i = 0; i < 8; i++) {
            char c = star ? '?' : *t ? *t++ : ' ';
            if (c == '*')
                star = true, c = '?';
            s[k][i] = c;
        }
        s[k][8] = 0;
    }
    // Each '?' takes the other side's character, so the final comparison sees a difference only
    // where both sides are literal.
    for (int i = 0; i < 8; i++) {
        if (s[0][i] == '?' && s[1][i] != '?')
            s[0][i] = s[1][i];
        else if (s[1][i] == '?' && s[0][i] != '?')
            s[1][i] = s[0][i];
    }
    return strcasecmp(s[0], s[1]);
}
