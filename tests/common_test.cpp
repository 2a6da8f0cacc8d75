// Common services: bitmaps, resource tracking, the visible area, coins,
// the generic NVRAM handlers, snapshots and the sample reader.
#include "common.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_hooks.h"
#include "driver.h"
#include "formats/png.h"
#include "formats/wav.h"
#include "host/config.h"
#include "host/fileio.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "ui/usrintrf.h"
#include "timer.h"
#include "zyla.h"
#include "support/zyla_test.h"

// A crash put between writing a file and naming it: while armed, the first
// fsync (what was written goes to the disk before the file takes its name)
// kills the process. Unarmed it is the system's own.
static volatile sig_atomic_t fsync_kills = 0;

// Defined in the test program itself, this takes the place of the C library's function of the same
// name, so calls made by the code under test land here too.
extern "C" int fsync(int fd)
{
    // SIGKILL can't be caught or handled, so no cleanup runs and the folder stays just as it was
    // at this moment.
    if (fsync_kills)
        raise(SIGKILL);
    // The raw system call is used because calling fsync by name would come straight back here.
    return (int)syscall(SYS_fsync, fd);
}

namespace {

using Bytes = std::vector<UINT8>;

// Each test runs on a fixture object of its own. SetUp points the global Machine at the fixture's
// machine and TearDown puts the old pointer back, so tests set up a machine by changing machine,
// desc and game directly.
class CommonTest : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved_machine = nullptr;
    MachineDescription desc{};
    GameRecord game{};
    std::string dir;

    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = test_temp_dir("common");
        ASSERT_FALSE(dir.empty());
        // The snapshot tests rely on this name: the first picture takes it whole, and the numbered
        // ones take its first four letters and four digits, as in grad0000.
        game.name = "gradius2";
        game.manufacturer = "Konami";
        game.description = "Gradius II";
        saved_machine = Machine;
        Machine = &machine;
        machine.gamedrv = &game;
        machine.drv = &desc;
        machine.color_depth = 16;
    }

    // A 32 x 16 screen of 16 colours as the machine's screen bitmap, its
    // whole area visible: what the snapshot tests take pictures of.
    Bitmap *snapshot_screen()
    {
        // The caller owns the bitmap and deletes it. It becomes the machine's screen before
        // visible_area_set is called, because the absolute area is worked out from the screen's
        // size.
        Bitmap *screen = osd_alloc_bitmap(32, 16, 16, 0);
        machine.scrbitmap = screen;
        desc.total_colors = 16;
        visible_area_set(0, 31, 0, 15);
        return screen;
    }

    void TearDown() override
    {
        // The reset runs while Machine still points at this fixture's machine; only then does the
        // old pointer come back.
        common_reset();
        Machine = saved_machine;
        // The quotes keep a path with spaces in one piece for the shell.
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // Writes with plain stdio, past the file layer. One missing folder level is made, so
    // "snap/x.png" works in a fresh test folder; when the folder exists already, mkdir fails and
    // that is ignored.
    std::string write_file(const std::string &name, const Bytes &data)
    {
        std::string path = dir + "/" + name;
        std::string sub = path.substr(0, path.rfind('/'));
        mkdir(sub.c_str(), 0755);
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite(data.data(), 1, data.size(), f);
            fclose(f);
        }
        return path;
    }

    // A missing file and an empty one both give an empty result, so callers check the size before
    // they compare any bytes.
    Bytes read_file(const std::string &name)
    {
        Bytes data;
        FILE *f = fopen((dir + "/" + name).c_str(), "rb");
        if (!f)
            return data;
        // An int, so that a 0xff byte in the file is not taken for EOF.
        int c;
        while ((c = fgetc(f)) != EOF)
            data.push_back((UINT8)c);
        fclose(f);
        return data;
    }

    // Opens a plain file of the test folder through the file layer.
    OsdFile *open(const std::string &name, int write = 0)
    {
        // The test folder is the only place searched, so a file of the same name elsewhere can't
        // be picked up.
        const char *paths[] = { dir.c_str() };
        return generic_fopen(1, paths, nullptr, name.c_str(), nullptr, 0,
                             write ? FILEFLAG_OPENWRITE : FILEFLAG_OPENREAD);
    }
};

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------

TEST_F(CommonTest, BitmapGeometryAndGuardBorder)
{
    // A row holds the width plus 16 guard pixels on each side, rounded up to a multiple of 8
    // pixels: 321 + 32 = 353 becomes 360, and at 4 bytes a pixel that is 1440 bytes. Depth 15
    // takes two bytes a pixel, like 16. An empty bitmap still has its 32 guard pixels.
    struct Case {
        int width, height, depth, rowpixels, rowbytes;
    } cases[] = {
        { 320, 256, 16, 352, 704 },
        { 320, 256, 15, 352, 704 },
        { 320, 256, 8, 352, 352 },
        { 321, 10, 32, 360, 1440 },
        { 0, 0, 8, 32, 32 },
    };
    for (const Case &c : cases) {
        Bitmap *b = bitmap_new_depth(c.width, c.height, c.depth);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, c.width);
        EXPECT_EQ(b->height, c.height);
        EXPECT_EQ(b->depth, c.depth);
        EXPECT_EQ(b->rowpixels, c.rowpixels);
        EXPECT_EQ(b->rowbytes, c.rowbytes);
        EXPECT_EQ(b->base, b->line[0]);
        // Bytes per pixel, for example 704 / 352 = 2.
        int bpp = c.rowbytes / c.rowpixels;
        // Row pointers from 16 rows above to 16 below, every pixel zero, and
        // the 16 guard pixels either side of each row are writable.
        for (int y = -16; y < c.height + 16; y++) {
            // Negative rows are valid indexes, because line points 16 entries into its table.
            UINT8 *row = (UINT8 *)b->line[y];
            if (y > -16) {
                ASSERT_EQ(row - (UINT8 *)b->line[y - 1], c.rowbytes);
            }
            // x counts bytes, not pixels. Each row is checked for zero before it is filled, so if
            // rows overlapped, the 0xa5 written for one would show up as a non-zero byte in the
            // next.
            for (int x = -16 * bpp; x < (c.width + 16) * bpp; x++) {
                ASSERT_EQ(row[x], 0) << y << " " << x;
                row[x] = 0xa5;
            }
        }
        // The row-pointer table sits right before the first pixel.
        EXPECT_EQ((UINT8 *)(b->line + c.height + 16), (UINT8 *)b->line[-16] - 16 * bpp);
        bitmap_delete(b);
    }
    // Deleting a null bitmap has to be harmless.
    bitmap_delete(nullptr);
}

// With a positive depth the allocator swaps width and height when the orientation says so. A
// negative depth asks for the size exactly as given, and the bitmap then carries the depth without
// its sign.
TEST_F(CommonTest, BitmapOrientationDepthAndInstaller)
{
    machine.orientation = ORIENT_SWAP_XY;
    Bitmap *b = osd_alloc_bitmap(320, 256, 16, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 256);
    EXPECT_EQ(b->height, 320);
    bitmap_delete(b);
    // ORIENT_SWAP_XY is still set here, yet 320 x 256 stays 320 x 256.
    b = osd_alloc_bitmap(320, 256, -16, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 320);
    EXPECT_EQ(b->height, 256);
    EXPECT_EQ(b->depth, 16);
    bitmap_delete(b);

    // Unsupported depths give null, not a bitmap of a nearby depth, and a minus sign does not get
    // 24 through.
    for (int depth : { 0, 1, 24, 64, -24 })
        EXPECT_EQ(osd_alloc_bitmap(16, 16, depth, 0), nullptr) << depth;
    EXPECT_EQ(osd_alloc_bitmap(-1, 16, 8, 0), nullptr);

    // The screen depth and the pixel-function installer.
    static int installed;
    // Being static, the counter can be used by a lambda without a capture. It also keeps its value
    // if the test is repeated in one process, hence the reset.
    installed = 0;
    bitmap_set_pixel_installer([](Bitmap *bm) {
        installed++;
        bm->plot = [](Bitmap *, int, int, UINT32) {};
    });
    machine.orientation = 0;
    machine.color_depth = 32;
    // No depth is passed, so the bitmap takes the machine's color_depth, just set to 32. The
    // installer has to run once for it and leave its plot function in place.
    b = bitmap_new(8, 8);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->depth, 32);
    EXPECT_EQ(installed, 1);
    EXPECT_NE(b->plot, nullptr);
    bitmap_delete(b);
}

// ---------------------------------------------------------------------------
// Resource tracking
// ---------------------------------------------------------------------------

TEST_F(CommonTest, TrackedBlocksLiveUntilTheirLevelCloses)
{
    // Levels nest: closing one frees what was allocated since it was opened and leaves the blocks
    // of the levels below alone.
    begin_resource_tracking();
    EXPECT_EQ(resource_tracking_level(), 1);
    UINT8 *outer = (UINT8 *)tracked_malloc(64);
    ASSERT_NE(outer, nullptr);
    begin_resource_tracking();
    EXPECT_EQ(resource_tracking_level(), 2);
    Bitmap *inner = bitmap_new_depth_tracked(16, 16, 8);
    ASSERT_NE(inner, nullptr);
    // A tracked bitmap takes two slots: 1021 more fill the stack.
    std::vector<void *> blocks;
    // The outer block holds one slot and the bitmap two, so MAX_TRACKED_BLOCKS - 3 more blocks
    // fill the stack exactly.
    for (int i = 0; i < MAX_TRACKED_BLOCKS - 3; i++)
        blocks.push_back(tracked_malloc(8));
    testing::internal::CaptureStderr();
    // With the stack full the caller still gets its memory, but no level knows of it. That is why
    // this block outlives both levels and is freed by hand at the end.
    void *extra = tracked_malloc(16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Out of malloc tracking slots!\n");
    ASSERT_NE(extra, nullptr);

    end_resource_tracking();
    EXPECT_EQ(resource_tracking_level(), 1);
    // The outer block and the untracked extra one are still there; the
    // stack has room again.
    memset(outer, 1, 64);
    memset(extra, 2, 16);
    testing::internal::CaptureStderr();
    // One slot is still held by the outer block, so this many more must fit without the message
    // appearing.
    for (int i = 0; i < MAX_TRACKED_BLOCKS - 1; i++)
        ASSERT_NE(tracked_malloc(8), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Frees the blocks of the current level but keeps the level open, which is why the level still
    // reads 1 afterwards.
    free_tracked_blocks();
    EXPECT_EQ(resource_tracking_level(), 1);
    end_resource_tracking();
    EXPECT_EQ(resource_tracking_level(), 0);
    guarded_free(extra);
}

TEST_F(CommonTest, TimersGoWithTheirTrackingLevel)
{
    // The timers learn the current level through this hook. It has to be in place before the first
    // timer is made, since a timer's tag is the level it was created at.
    core_services.resource_tracking_level = resource_tracking_level;
    timer_init();
    Timer *keep = timer_new(nullptr);
    ASSERT_NE(keep, nullptr);
    begin_resource_tracking();
    Timer *pass = timer_new(nullptr);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->tag, 1);
    end_resource_tracking();
    // Closing level 1 marks its timer with -1, while the timer made at level 0 keeps its tag.
    EXPECT_EQ(pass->tag, -1);
    EXPECT_EQ(keep->tag, 0);
    // The hook table is global, so the defaults go back for the tests that follow.
    core_services = core_services_default;
}

// ---------------------------------------------------------------------------
// Visible area, coins
// ---------------------------------------------------------------------------

TEST_F(CommonTest, VisibleAreaFollowsTheOrientation)
{
    // The negative depth keeps the bitmap at 320 x 256 whatever orientation is set, so one screen
    // serves all the cases.
    Bitmap *screen = osd_alloc_bitmap(320, 256, -16, 0);
    ASSERT_NE(screen, nullptr);
    machine.scrbitmap = screen;
    // A mirrored range is subtracted from the last pixel and its ends change places: on 256 rows,
    // 0 to 223 becomes 255 - 223 = 32 to 255 - 0 = 255. When both apply, the swap comes first: the
    // y range 0 to 9 becomes an x range and is then mirrored to 319 - 9 = 310 to 319.
    struct Case {
        int orientation;
        ClipRect in, out;
    } cases[] = {
        { 0, { 0, 319, 16, 239 }, { 0, 319, 16, 239 } },
        { ORIENT_MIRROR_Y, { 0, 319, 16, 239 }, { 0, 319, 16, 239 } },
        { ORIENT_MIRROR_Y, { 0, 319, 0, 223 }, { 0, 319, 32, 255 } },
        { ORIENT_MIRROR_X, { 10, 299, 0, 255 }, { 20, 309, 0, 255 } },
        // Swapped: the game's y range becomes the bitmap's x range.
        { ORIENT_SWAP_XY, { 16, 239, 0, 319 }, { 0, 319, 16, 239 } },
        { ORIENT_SWAP_XY | ORIENT_MIRROR_X, { 0, 255, 0, 9 }, { 310, 319, 0, 255 } },
    };
    for (const Case &c : cases) {
        machine.orientation = c.orientation;
        visible_area_set(c.in.min_x, c.in.max_x, c.in.min_y, c.in.max_y);
        // visible_area keeps the game's own coordinates, and absolute_visible_area holds the same
        // rectangle in bitmap coordinates.
        const ClipRect &v = machine.visible_area, &a = machine.absolute_visible_area;
        EXPECT_EQ(v.min_x, c.in.min_x);
        EXPECT_EQ(v.max_y, c.in.max_y);
        EXPECT_EQ(a.min_x, c.out.min_x) << c.orientation;
        EXPECT_EQ(a.max_x, c.out.max_x) << c.orientation;
        EXPECT_EQ(a.min_y, c.out.min_y) << c.orientation;
        EXPECT_EQ(a.max_y, c.out.max_y) << c.orientation;
    }
    // A vector game shows the whole bitmap.
    desc.video_flags = VIDEO_IS_VECTOR;
    // The last case's swap and mirror are still set, but neither they nor the numbers passed
    // affect the absolute area of a vector game.
    visible_area_set(5, 6, 7, 8);
    EXPECT_EQ(machine.absolute_visible_area.max_x, 319);
    EXPECT_EQ(machine.absolute_visible_area.max_y, 255);
    EXPECT_EQ(machine.absolute_visible_area.min_x, 0);
    bitmap_delete(screen);
}

TEST_F(CommonTest, CoinCountersAndLockouts)
{
    // A meter counts changes from zero to non-zero, not calls: of 1, 1, 0, 1 only the first and
    // last add a coin, giving 2.
    for (int state : { 1, 1, 0, 1 })
        coin_meter_w(0, state);
    EXPECT_EQ(coin_count[0], 2);
    // A non-zero state adds one coin whatever its size, and the state itself is remembered.
    coin_meter_w(3, 5);
    EXPECT_EQ(coin_count[3], 1);
    EXPECT_EQ(coin_lastcoin[3], 5);
    // Counters outside the range are ignored, and the neighbouring ones must not move.
    coin_meter_w(4, 1);
    coin_meter_w(-1, 1);
    EXPECT_EQ(coin_count[1] + coin_count[2], 0);

    coin_lockout_w(2, 1);
    EXPECT_EQ(coin_lockedout[2], 1);
    EXPECT_EQ(coin_lockedout[1], 0);
    coin_lockout_w(4, 1);
    // The global form sets every counter's lockout at once, including those set one by one before,
    // and 0 releases them all.
    coin_lockout_global_w(1);
    for (int i = 0; i < COIN_COUNTERS; i++)
        EXPECT_EQ(coin_lockedout[i], 1);
    coin_lockout_global_w(0);
    for (int i = 0; i < COIN_COUNTERS; i++)
        EXPECT_EQ(coin_lockedout[i], 0);
}

// ---------------------------------------------------------------------------
// NVRAM
// ---------------------------------------------------------------------------

TEST_F(CommonTest, GenericNvramSavesLoadsAndFills)
{
    // The handlers take no buffer argument: they work on whatever generic_nvram and
    // generic_nvram_size describe.
    UINT8 nvram[8];
    generic_nvram = nvram;
    generic_nvram_size = sizeof nvram;

    memcpy(nvram, "ABCDEFGH", 8);
    OsdFile *f = open("game.nv", 1);
    ASSERT_NE(f, nullptr);
    // A non-zero second argument saves and zero loads. The fill byte plays no part in saving, so
    // either handler would write the same file.
    nvram_handler_generic_0fill(f, 1);
    osd_file_close(f);
    EXPECT_EQ(read_file("game.nv"), Bytes({ 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H' }));

    // Cleared first, so that the letters can only have come from the file.
    memset(nvram, 0, 8);
    f = open("game.nv");
    ASSERT_NE(f, nullptr);
    nvram_handler_generic_1fill(f, 0);
    osd_file_close(f);
    EXPECT_EQ(memcmp(nvram, "ABCDEFGH", 8), 0);

    // No file: the fill byte; a short file: the rest gets the fill byte.
    nvram_handler_generic_0fill(nullptr, 0);
    EXPECT_EQ(Bytes(nvram, nvram + 8), Bytes(8, 0x00));
    nvram_handler_generic_1fill(nullptr, 0);
    EXPECT_EQ(Bytes(nvram, nvram + 8), Bytes(8, 0xff));
    write_file("short.nv", { 1, 2, 3 });
    f = open("short.nv");
    ASSERT_NE(f, nullptr);
    // The file's 3 bytes go in first, then the remaining 5 are filled. The old contents must not
    // show through.
    nvram_handler_generic_0fill(f, 0);
    osd_file_close(f);
    EXPECT_EQ(Bytes(nvram, nvram + 8), Bytes({ 1, 2, 3, 0, 0, 0, 0, 0 }));
    f = open("short.nv");
    nvram_handler_generic_1fill(f, 0);
    osd_file_close(f);
    EXPECT_EQ(Bytes(nvram, nvram + 8), Bytes({ 1, 2, 3, 0xff, 0xff, 0xff, 0xff, 0xff }));
}

// ---------------------------------------------------------------------------
// Snapshots
// ---------------------------------------------------------------------------

TEST_F(CommonTest, SnapshotNamesCountUp)
{
    fileio_set_option("snapshot_directory", dir.c_str());
    Bitmap *screen = snapshot_screen();
    ASSERT_NE(screen, nullptr);
    // The first picture takes the game's name, and the next two go on to the numbers 0000 and
    // 0001.
    for (int i = 0; i < 3; i++)
        snapshot_to_next_file(screen);
    for (const char *name : { "gradius2.png", "grad0000.png", "grad0001.png" }) {
        Bytes png = read_file(name);
        ASSERT_GE(png.size(), 8u) << name;
        EXPECT_EQ(memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0) << name;
    }
    // snapno is the next number to try, so after grad0001 it stands at 2.
    EXPECT_EQ(snapno, 2);
    bitmap_delete(screen);
}

// Another program taking the next name between our look and our write (two
// instances pressing F12 together): the name is taken when the file is
// made, so ours goes on to the next number and theirs stays as it is.
TEST_F(CommonTest, ASnapshotNameTakenMeanwhileIsLeftAndTheNextOneUsed)
{
    fileio_set_option("snapshot_directory", dir.c_str());
    Bitmap *screen = snapshot_screen();
    ASSERT_NE(screen, nullptr);
    // the look: remembered as free by the lookup cache
    EXPECT_EQ(osd_file_exists("gradius2", FT_SNAPSHOT), 0);
    const Bytes theirs = { 't', 'h', 'e', 'i', 'r', 's' };
    // Written past the file layer, so the cache goes on believing that the name is free.
    write_file("gradius2.png", theirs);
    snapshot_to_next_file(screen);
    EXPECT_EQ(read_file("gradius2.png"), theirs);
    Bytes png = read_file("grad0000.png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    bitmap_delete(screen);
}

// Sorted, because readdir gives names in no fixed order and the tests compare whole lists. A
// folder that can't be opened gives an empty list.
std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A run that dies after the picture is written and before it is named (in
// a child, killed at that point) leaves no empty picture under the free
// name, only its temporary, which the next snapshot that is taken a minute
// later removes; that snapshot takes the name the dead run was to take.
TEST_F(CommonTest, ASnapshotCutOffBeforeItsNameLeavesNoEmptyPicture)
{
    // A folder of its own, so that a listing holds only what the snapshot code and this test put
    // there.
    fileio_set_option("snapshot_directory", (dir + "/snap").c_str());
    write_file("snap/gradius2.png", { 'o', 'l', 'd' });   // the next name is grad0000
    Bitmap *screen = snapshot_screen();
    ASSERT_NE(screen, nullptr);
    // Empties the stdio buffers before the fork, so that the child holds no copy of pending output
    // which could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // A child that hangs dies of SIGALRM after 30 seconds. The wait below then ends and the
        // check for SIGKILL fails, so the test can't get stuck.
        alarm(30);
        // No file the child writes can grow past 1 MiB, so a runaway write can't fill the disk.
        struct rlimit limit = { 1 << 20, 1 << 20 };
        setrlimit(RLIMIT_FSIZE, &limit);
        // Only the child's copy of the flag is set; the parent's later snapshot has a working
        // fsync.
        fsync_kills = 1;
        snapshot_to_next_file(screen);
        // Reached only if no fsync was called, which the SIGKILL check then reports. _exit keeps
        // the child from going on into the parent's teardown, which deletes the folder.
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    std::vector<std::string> left = names_in(dir + "/snap");
    EXPECT_EQ(std::count(left.begin(), left.end(), "grad0000.png"), 0) << "an empty picture was left";
    ASSERT_EQ(left.size(), 2u);
    // The finished picture's name is the start of the temporary's name, so it sorts first.
    EXPECT_EQ(left[0], "gradius2.png");
    const std::string temp = left[1];
    // A search backwards from position 0 can only match at the start, so this tests for a prefix.
    // The temporary is named after the first name tried, although the picture was to become
    // grad0000.
    EXPECT_EQ(temp.rfind("gradius2.png.tmp", 0), 0u) << temp;
    Bytes written = read_file("snap/" + temp);
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(memcmp(written.data(), "\x89PNG\r\n\x1a\n", 8), 0);

    // Access and modification time both go back 120 seconds, past the minute for which a temporary
    // is left alone as perhaps still being written.
    struct timeval old_times[2] = { { time(nullptr) - 120, 0 }, { time(nullptr) - 120, 0 } };
    ASSERT_EQ(utimes((dir + "/snap/" + temp).c_str(), old_times), 0);
    snapshot_to_next_file(screen);
    EXPECT_EQ(names_in(dir + "/snap"), (std::vector<std::string>{ "grad0000.png", "gradius2.png" }));
    // The screen has not changed, so equal bytes show that the dead run's temporary was already a
    // whole picture.
    EXPECT_EQ(read_file("snap/grad0000.png"), written);
    bitmap_delete(screen);
}

// With the game's name and every numbered name taken nothing is saved, and
// that is said on the screen, in the error log and on the console; the
// last number is a name like the others.
TEST_F(CommonTest, SnapshotNamesAllTakenIsTold)
{
    std::string snaps = dir + "/snap";
    fileio_set_option("snapshot_directory", snaps.c_str());
    write_file("snap/gradius2.png", { 'g' });
    // Empty files are enough, since only the names count. The write just above has already made
    // the folder.
    for (int n = 0; n <= 9999; n++) {
        char name[24];
        snprintf(name, sizeof name, "grad%04d.png", n);
        FILE *f = fopen((snaps + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    // Frees the very last number, so that the next snapshot must get as far as 9999 before it can
    // save.
    ASSERT_EQ(remove((snaps + "/grad9999.png").c_str()), 0);
    Bitmap *screen = snapshot_screen();
    ASSERT_NE(screen, nullptr);
    snapshot_to_next_file(screen);
    Bytes png = read_file("snap/grad9999.png");
    EXPECT_TRUE(png.size() >= 8 && memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        << "grad9999 was free";

    // The error log opens in the current folder, so the test moves into its own folder and keeps
    // the way back.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    log_enabled = 1;
    errorlog_open();
    desc.refresh_rate_hz = 60;   // the message line counts frames
    const std::string told =
        "Snapshot not saved: the names gradius2 and grad0000 to grad9999 are all taken";
    // The first pass goes on from the snapno left by the last picture. The second starts at 0 as a
    // new run would, so the search has to pass over every name again.
    for (int run_start : { 0, 1 }) {
        SCOPED_TRACE(run_start ? "a new run" : "the same run");
        if (run_start)
            snapno = 0;
        // Without this the second pass could find the first one's message and succeed by mistake.
        ui_message_clear();
        testing::internal::CaptureStderr();
        snapshot_to_next_file(screen);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), told + "\n");
        EXPECT_STREQ(ui_message_text(), told.c_str());
        // The game's own name and the 10000 numbers make 10001 files.
        EXPECT_EQ(names_in(snaps).size(), 10001u) << "nothing written, no temporary left";
    }
    ui_message_clear();
    errorlog_close();
    log_enabled = 0;
    // The path is relative, so the file is opened before moving back. The old folder is restored
    // before the null check, so that a failure there doesn't leave later tests in the wrong
    // folder.
    FILE *log = fopen("error.log", "rb");
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(log, nullptr);
    std::string text;
    for (int c; (c = fgetc(log)) != EOF;)
        text += (char)c;
    fclose(log);
    size_t first = text.find(told + "\n");
    ASSERT_NE(first, std::string::npos) << text;
    // The search resumes just after the first match, since each of the two passes must have logged
    // the message.
    EXPECT_NE(text.find(told + "\n", first + 1), std::string::npos) << text;
    bitmap_delete(screen);
}

TEST_F(CommonTest, SnapshotIntoAFreshFolderMakesIt)
{
    // Two levels are missing here, so making only the last one would not be enough.
    std::string snaps = dir + "/new/snap";
    fileio_set_option("snapshot_directory", snaps.c_str());
    Bitmap *screen = snapshot_screen();
    ASSERT_NE(screen, nullptr);
    snapshot_to_next_file(screen);
    FILE *f = fopen((snaps + "/gradius2.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(fread(sig, 1, 8, f), 8u);
    fclose(f);
    EXPECT_EQ(memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
    bitmap_delete(screen);
}

TEST_F(CommonTest, SnapshotCopiesTheVisibleAreaWithItsAspect)
{
    machine.color_depth = 32;
    desc.video_flags = VIDEO_RGB_DIRECT | VIDEO_PIXEL_WIDE;
    Bitmap *screen = osd_alloc_bitmap(8, 6, 32, 0);
    ASSERT_NE(screen, nullptr);
    machine.scrbitmap = screen;
    // Each pixel records where it is, with x * 16 in red and y * 16 in green, so a pixel in the
    // picture can be traced to its source.
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++)
            ((UINT32 *)screen->line[y])[x] = (UINT32)(x * 16) << 16 | (UINT32)(y * 16) << 8;
    visible_area_set(2, 4, 1, 2);   // 3 x 2 pixels, doubled in width
    OsdFile *f = open("snap.png", 1);
    ASSERT_NE(f, nullptr);
    save_snapshot(f, screen);
    osd_file_close(f);

    f = open("snap.png");
    ASSERT_NE(f, nullptr);
    PngInfo info{};
    ASSERT_EQ(png_decode_stream(f, &info), 1);
    osd_file_close(f);
    EXPECT_EQ(info.width, 6u);
    EXPECT_EQ(info.height, 2u);
    // PNG colour type 2 is plain RGB, which is why the loop below steps 3 bytes a pixel.
    ASSERT_EQ(info.color_type, 2);
    for (UINT32 y = 0; y < 2; y++)
        for (UINT32 x = 0; x < 6; x++) {
            const UINT8 *p = info.image + y * info.row_bytes + x * 3;
            // Two output columns share one source column, counted from the area's left edge at 2:
            // x = 5 comes from 2 + 5 / 2 = 4, so its red is 64.
            EXPECT_EQ(p[0], (2 + x / 2) * 16) << x << "," << y;
            EXPECT_EQ(p[1], (1 + y) * 16) << x << "," << y;
            EXPECT_EQ(p[2], 0);
        }
    png_free_info(&info);
    bitmap_delete(screen);
}

TEST_F(CommonTest, MngTicksPerSecondAreTheMachinesFrameRate)
{
    desc.total_colors = 16;
    desc.refresh_rate_hz = 57.5f;
    Bitmap *screen = osd_alloc_bitmap(32, 16, 16, 0);
    ASSERT_NE(screen, nullptr);
    machine.scrbitmap = screen;
    visible_area_set(0, 31, 0, 15);
    // a snapshot tells the PNG writer about the machine
    OsdFile *f = open("snap.png", 1);
    ASSERT_NE(f, nullptr);
    save_snapshot(f, screen);
    osd_file_close(f);
    f = open("movie.mng", 1);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(mng_record_begin(f, screen), 1);
    mng_record_end(f);
    osd_file_close(f);
    Bytes mng = read_file("movie.mng");
    // An MNG file has an 8-byte signature, then a 4-byte length and the MHDR name at offset 12.
    // Width and height follow at 16 and 20 and the ticks per second at 24, so 28 bytes reach the
    // end of that field.
    ASSERT_GE(mng.size(), 28u);
    EXPECT_EQ(memcmp(mng.data() + 12, "MHDR", 4), 0);
    // The field is a big-endian whole number, so 57.5 loses its fraction and becomes 57.
    EXPECT_EQ(Bytes(mng.begin() + 24, mng.begin() + 28), Bytes({0, 0, 0, 57}));
    bitmap_delete(screen);
}

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

void put32(Bytes &b, UINT32 v)
{
    // WAV numbers have their lowest byte first: 8000 is 0x1f40 and goes out as 40 1f 00 00.
    for (int i = 0; i < 4; i++)
        b.push_back((UINT8)(v >> (8 * i)));
}

void put16(Bytes &b, UINT32 v)
{
    b.push_back((UINT8)v);
    b.push_back((UINT8)(v >> 8));
}

void put_id(Bytes &b, const char *id)
{
    for (int i = 0; i < 4; i++)
        b.push_back((UINT8)id[i]);
}

// The defaults make a valid mono 8-bit file, so each test changes only the fields it is about.
struct WavLayout {
    UINT32 format = 1, channels = 1, rate = 22050, bits = 8;
    UINT32 fmt_length = 16;
    Bytes data = { 0x00, 0x80, 0xff, 0x7f };
    // Wider than the 32-bit field in the file, so that -1 stays distinct from every length a test
    // may want to write, even 0xfffffff8.
    INT64 data_length = -1;      // -1 = the data's size
    bool list_chunk = false;     // an extra chunk before "fmt "
    INT64 riff_length = -1;      // -1 = the true one
};

// Builds the file front to back and fills in the RIFF length last, when the size is known. The
// default layout comes to 48 bytes: 12 of RIFF header, 24 of "fmt " chunk, 8 of data header and 4
// of samples.
Bytes make_wav(const WavLayout &s)
{
    Bytes b;
    put_id(b, "RIFF");
    put32(b, 0);
    put_id(b, "WAVE");
    if (s.list_chunk) {
        put_id(b, "LIST");
        put32(b, 4);
        put_id(b, "INFO");
    }
    put_id(b, "fmt ");
    put32(b, s.fmt_length);
    Bytes fmt;
    put16(fmt, s.format);
    put16(fmt, s.channels);
    put32(fmt, s.rate);
    put32(fmt, s.rate * s.channels * s.bits / 8);
    put16(fmt, s.channels * s.bits / 8);
    put16(fmt, s.bits);
    // Cuts or pads the 16 bytes built above. A length of 14 loses the bits field, and 18 adds two
    // zero bytes, the empty extension size some writers put there.
    fmt.resize(s.fmt_length, 0);
    b.insert(b.end(), fmt.begin(), fmt.end());
    put_id(b, "data");
    put32(b, s.data_length < 0 ? (UINT32)s.data.size() : (UINT32)s.data_length);
    b.insert(b.end(), s.data.begin(), s.data.end());
    // The RIFF length leaves out its own 8-byte header, so the 48-byte default file says 40.
    UINT32 riff = s.riff_length < 0 ? (UINT32)(b.size() - 8) : (UINT32)s.riff_length;
    memcpy(&b[4], &riff, 4);
    return b;
}

TEST_F(CommonTest, SampleReaderAcceptsMono8And16BitPcm)
{
    // The samples read here are not freed one by one; closing the tracking level takes them.
    begin_resource_tracking();
    write_file("s8.wav", make_wav(WavLayout{}));
    OsdFile *f = open("s8.wav");
    GameSample *s = readsample(f);
    osd_file_close(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 4u);
    EXPECT_EQ(s->smpfreq, 22050u);
    EXPECT_EQ(s->resolution, 8u);
    // 8-bit WAV samples are unsigned with silence at 0x80. Taking off 128 gives 0x00 -> -128, 0x80
    // -> 0, 0xff -> 127 and 0x7f -> -1.
    EXPECT_EQ(s->data[0], -128);   // unsigned to signed
    EXPECT_EQ(s->data[1], 0);
    EXPECT_EQ(s->data[2], 127);
    EXPECT_EQ(s->data[3], -1);

    WavLayout w16;
    w16.bits = 16;
    w16.rate = 8000;
    w16.fmt_length = 18;
    // The unknown chunk has to be skipped by its length before "fmt " is found.
    w16.list_chunk = true;
    w16.data = { 0x34, 0x12, 0xff, 0xff };
    write_file("s16.wav", make_wav(w16));
    f = open("s16.wav");
    s = readsample(f);
    osd_file_close(f);
    ASSERT_NE(s, nullptr);
    // The length counts bytes, so two 16-bit samples give 4.
    EXPECT_EQ(s->length, 4u);
    EXPECT_EQ(s->smpfreq, 8000u);
    EXPECT_EQ(s->resolution, 16u);
    EXPECT_EQ(memcmp(s->data, "\x34\x12\xff\xff", 4), 0);
    end_resource_tracking();
}

TEST_F(CommonTest, SampleReaderRejectsWhatItCannotTrust)
{
    begin_resource_tracking();
    // Each layout breaks one rule. Sample data starts at offset 44, so a length of 0xfffffff8
    // added in 32 bits wraps to 36, which would look as if it lay inside the 48-byte file. A RIFF
    // length of 12 ends the content at offset 20, before the "fmt " chunk at 24.
    struct Case {
        const char *what;
        WavLayout layout;
    } cases[] = {
        { "stereo", [] { WavLayout s; s.channels = 2; return s; }() },
        { "24-bit", [] { WavLayout s; s.bits = 24; s.data = Bytes(6, 0); return s; }() },
        { "not PCM", [] { WavLayout s; s.format = 3; return s; }() },
        { "fmt chunk shorter than 16", [] { WavLayout s; s.fmt_length = 14; return s; }() },
        { "data beyond the file", [] { WavLayout s; s.data_length = 5; return s; }() },
        { "data length that wraps", [] { WavLayout s; s.data_length = 0xfffffff8; return s; }() },
        { "RIFF length ends before fmt", [] { WavLayout s; s.list_chunk = true; s.riff_length = 12; return s; }() },
    };
    for (const Case &c : cases) {
        write_file("bad.wav", make_wav(c.layout));
        OsdFile *f = open("bad.wav");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readsample(f), nullptr) << c.what;
        osd_file_close(f);
    }
    Bytes good = make_wav(WavLayout{});
    // The cuts fall inside the RIFF id, after the RIFF length, inside "WAVE", after the "fmt "
    // header with no body, and between the "data" id and its length.
    for (size_t cut : { 3, 8, 11, 20, 40 }) {
        write_file("cut.wav", Bytes(good.begin(), good.begin() + (long)cut));
        OsdFile *f = open("cut.wav");
        EXPECT_EQ(readsample(f), nullptr) << cut;
        osd_file_close(f);
    }
    EXPECT_EQ(readsample(nullptr), nullptr);
    end_resource_tracking();
}

TEST_F(CommonTest, SampleReaderReadsSoxFiles)
{
    // sox, an independent writer, makes the files.
    if (system("command -v sox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox not installed";
    std::string cmd = "cd '" + dir + "' && sox -n -r 11025 -b 16 -c 1 -e signed sine16.wav synth 0.01 sine 440"
                      " && sox -n -r 11025 -b 8 -c 1 -e unsigned sine8.wav synth 0.01 sine 440"
                      " && sox -n -r 11025 -b 16 -c 2 -e signed stereo.wav synth 0.01 sine 440";
    ASSERT_EQ(system(cmd.c_str()), 0);
    begin_resource_tracking();
    for (const char *name : { "sine16.wav", "sine8.wav" }) {
        OsdFile *f = open(name);
        GameSample *s = readsample(f);
        osd_file_close(f);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->smpfreq, 11025u);
        // 0.01 seconds at 11025 Hz is 110 whole samples. The fifth letter of the name tells sine16
        // from sine8, and the 16-bit file has twice as many bytes.
        EXPECT_EQ(s->length, name[4] == '1' ? 2u * 110 : 110u) << name;
    }
    OsdFile *f = open("stereo.wav");
    EXPECT_EQ(readsample(f), nullptr);
    osd_file_close(f);
    end_resource_tracking();
}

TEST_F(CommonTest, SampleReaderReadsTheWavWriter)
{
    // Includes both ends of the 16-bit range, where a wrong sign or a swapped byte would show.
    const INT16 samples[] = { 0, 1000, -1000, 32767, -32768 };
    WavFile *wav = wav_file_open((dir + "/rec.wav").c_str(), 44100, 1);
    ASSERT_NE(wav, nullptr);
    wav_write_16(wav, samples, 5);
    // The file is closed before it is read, so that everything written is on file by then.
    wav_file_close(wav);
    begin_resource_tracking();
    OsdFile *f = open("rec.wav");
    GameSample *s = readsample(f);
    osd_file_close(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->smpfreq, 44100u);
    EXPECT_EQ(s->resolution, 16u);
    ASSERT_EQ(s->length, sizeof samples);
    for (int i = 0; i < 5; i++) {
        const UINT8 *p = (const UINT8 *)s->data + 2 * i;
        // Put together from single unsigned bytes, low one first, so the check doesn't depend on
        // the host's byte order: -1000 is stored as 18 fc and comes back as 0xfc18.
        EXPECT_EQ((INT16)(p[0] | p[1] << 8), samples[i]) << i;
    }
    end_resource_tracking();
}

TEST_F(CommonTest, SampleListWithSharedSet)
{
    fileio_set_option("samplepath", dir.c_str());
    write_file("gradius2/a.wav", make_wav(WavLayout{}));
    write_file("shared/b.wav", make_wav(WavLayout{}));
    // The starred entry names a second set to search and takes no slot, so four slots remain. "b"
    // is found in the shared set without its extension, while the empty and the missing name keep
    // their slots as null, so that the numbering of the others doesn't shift.
    const char *names[] = { "*shared", "a.wav", "b", "", "missing", nullptr };
    begin_resource_tracking();
    core_options.use_samples = 0;
    EXPECT_EQ(readsamples(names, "gradius2"), nullptr);
    core_options.use_samples = 1;
    GameSampleList *list = readsamples(names, "gradius2");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->total, 4);
    EXPECT_NE(list->sample[0], nullptr);
    EXPECT_NE(list->sample[1], nullptr);
    EXPECT_EQ(list->sample[2], nullptr);
    EXPECT_EQ(list->sample[3], nullptr);

    // A list with a set name but no samples gives no list at all, as do an empty and a null one.
    const char *only_set[] = { "*shared", nullptr };
    EXPECT_EQ(readsamples(only_set, "gradius2"), nullptr);
    const char *empty[] = { nullptr };
    EXPECT_EQ(readsamples(empty, "gradius2"), nullptr);
    EXPECT_EQ(readsamples(nullptr, "gradius2"), nullptr);
    end_resource_tracking();
}

}  // namespace
