#include "host/frontend.h"

#include <cstdio>

int list_mode;
int list_clones;
int verify_mode;
int ident_mode;
int sort_mode;
int help_requested;

#define LIST(name, short_name, mode, help) \
    OPTION_SET_INT(name, short_name, &list_mode, mode, help)

OptionDef frontend_opts[] = {
    OPTION_TITLE("Frontend Related"),
    OPTION_SET_INT("help", "h", &help_requested, 1, "show help message"),
    OPTION_SET_INT("?", nullptr, &help_requested, 1, "show help message"),
    LIST("list", "ls", 1,
         "List supported games matching gamename, or all, gamename may contain * and ? "
         "wildcards"),
    LIST("listfull", "ll", 3, "short name, full name"),
    LIST("listgames", nullptr, 10, "year, manufacturer and full name"),
    LIST("listdetails", nullptr, 8, "detailed info"),
    LIST("gamelist", nullptr, 9, "output gamelist.txt main body"),
    LIST("listsourcefile", nullptr, 20, "driver sourcefile"),
    LIST("listinfo", "li", 2, "all available info on driver"),
    LIST("listclones", "lc", 11, "show clones"),
    LIST("listsamdir", nullptr, 4, "shared sample directory"),
    LIST("listcrc", nullptr, 14, "checksums"),
    LIST("listdupcrc", nullptr, 15, "duplicate crc's"),
    LIST("listwrongmerge", "lwm", 16, "wrong merge attempts"),
    LIST("listromsize", "lrs", 17, "rom size"),
    LIST("listpalettesize", "lps", 18, "palette size"),
    LIST("listcpu", nullptr, 19, "cpu's used"),
    LIST("wrongorientation", nullptr, 12, "wrong orientation"),
    LIST("wrongfps", nullptr, 13, "wrong fps"),
    OPTION_BOOL("clones", nullptr, &list_clones, "1", "enable/disable clones"),
    LIST("listroms", nullptr, 5, nullptr),
    LIST("listsamples", nullptr, 6, nullptr),
    OPTION_SET_INT("verifyroms", nullptr, &verify_mode, 1, nullptr),
    OPTION_SET_INT("verifysets", nullptr, &verify_mode, 13, nullptr),
    OPTION_SET_INT("vset", nullptr, &verify_mode, 5, nullptr),
    OPTION_SET_INT("verifysamples", nullptr, &verify_mode, 6, nullptr),
    LIST("vsam", nullptr, 6, nullptr),
    OPTION_SET_INT("romident", nullptr, &ident_mode, 1, nullptr),
    OPTION_SET_INT("isknown", nullptr, &ident_mode, 2, nullptr),
    OPTION_SET_INT("sortname", nullptr, &sort_mode, 1, "sort by descriptive name"),
    OPTION_SET_INT("sortdriver", nullptr, &sort_mode, 2, "sort by driver"),
    OPTION_END};

// Least form: the help request; listings, verification and identification
// are not served yet, but a request for one never runs the game.
int frontend_command(const char *gamename)
{
    if (!gamename && !list_mode && !verify_mode && !ident_mode)
        help_requested = 1;
    if (list_mode || verify_mode || ident_mode)
        return 0;
    if (help_requested) {
        printf("Usage: zyla [game] [options]\n"
               "  -list          list the supported games\n"
               "  -listfull      list short and full names\n"
               "  -showusage     show every option\n"
               "  -showconfig    show the running parameters\n"
               "  -createconfig  write the default zyla.ini\n");
        return 0;
    }
    return 1234;
}
