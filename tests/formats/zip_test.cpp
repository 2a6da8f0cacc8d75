// Zip reader: archives made by Info-ZIP zip and Python's zipfile, members by
// name and by CRC, the archive cache, and damaged archives.
#include "formats/zip.h"

#include <cstring>
#include <functional>
#include <zlib.h>

#include "base/guardalloc.h"
#include "format_test_util.h"
#include "host/fileio.h"

using namespace fmt_test;


namespace {

// The same n and seed give the same bytes, so a test can rebuild its expected data instead of
// keeping it. Blocks of 64 bytes alternate between text and noise, starting with text. The text
// does not depend on the seed, so patterns of up to 64 bytes are equal for all seeds.
std::vector<unsigned char> pattern(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    UINT32 x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        // The generator steps for text bytes too, so a byte depends on its index and the seed but
        // not on n: a shorter pattern is the start of a longer one.
        x = x * 1103515245u + 12345u;
        // half compressible text, half noise
        v[i] = (i / 64) % 2 ? (unsigned char)(x >> 24) : (unsigned char)('a' + i % 7);
    }
    return v;
}

// For empty data this gives 0, which is also the CRC-32 of no bytes.
UINT32 crc_of(const std::vector<unsigned char> &d) { return (UINT32)crc32(0, d.data(), (uInt)d.size()); }

// Appends the low byte first, as zip fields are stored; bits above the sixteenth are dropped.
void put16(std::vector<unsigned char> &v, unsigned x)
{
    v.push_back(x & 0xff);
    v.push_back((x >> 8) & 0xff);
}
void put32(std::vector<unsigned char> &v, UINT32 x)
{
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}
// Overwrites in place, so the offsets kept in Built stay right after a patch. The caller must keep
// at + 1 inside the vector.
void set16(std::vector<unsigned char> &v, size_t at, unsigned x)
{
    v[at] = x & 0xff;
    v[at + 1] = (x >> 8) & 0xff;
}
void set32(std::vector<unsigned char> &v, size_t at, UINT32 x)
{
    set16(v, at, x & 0xffff);
    set16(v, at + 2, x >> 16);
}

// Packs data the way a zip member holds it: the negative window bits leave out zlib's header and
// checksum. RawReadGivesStoredBytes compares an archive's bytes with a second call, which relies
// on equal input giving equal output.
std::vector<unsigned char> raw_deflate(const std::vector<unsigned char> &in)
{
    z_stream z;
    memset(&z, 0, sizeof(z));
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the input plus about one percent and 64 bytes, so that noise which does not shrink
    // still fits and a single Z_FINISH call can complete.
    std::vector<unsigned char> out(in.size() + in.size() / 100 + 64);
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The data is held unpacked; build_zip does the compressing. A method other than 8 leaves the
// bytes as they are, yet its number is still written to the headers.
struct Member {
    std::string name;
    std::vector<unsigned char> data;
    int method;   // 0 stored, 8 deflated
};

// A minimal archive of our own, for damaging field by field. Offsets of the
// interesting fields are returned: cd = start of the central directory.
struct Built {
    std::vector<unsigned char> bytes;
    size_t cd;
    // Offset of the end record. The directory lies between cd and ecd, so its size is ecd - cd.
    size_t ecd;
};

// Writes each local header and its data at once, while the directory entries gather in a separate
// vector that is appended after the last member. The end record and the comment follow. No extra
// fields are written, which keeps the field offsets fixed for the tests that patch them.
Built build_zip(const std::vector<Member> &members, const std::string &comment = "")
{
    Built b;
    std::vector<unsigned char> cd;
    for (const Member &m : members) {
        std::vector<unsigned char> stored = m.method == 8 ? raw_deflate(m.data) : m.data;
        // The local header's offset, taken before anything of this member is written; it becomes
        // the last fixed field of the directory entry.
        size_t local = b.bytes.size();
        put32(b.bytes, 0x04034b50);
        // The version needed to extract: 2.0 for deflate, 1.0 for stored.
        put16(b.bytes, m.method == 8 ? 20 : 10);
        // Flags of zero mean that the CRC and sizes stand in this header and no data descriptor
        // follows the data.
        put16(b.bytes, 0);
        put16(b.bytes, (unsigned)m.method);
        put32(b.bytes, 0);
        put32(b.bytes, crc_of(m.data));
        put32(b.bytes, (UINT32)stored.size());
        put32(b.bytes, (UINT32)m.data.size());
        put16(b.bytes, (unsigned)m.name.size());
        put16(b.bytes, 0);
        b.bytes.insert(b.bytes.end(), m.name.begin(), m.name.end());
        b.bytes.insert(b.bytes.end(), stored.begin(), stored.end());
        // The fixed part of an entry is 46 bytes, followed by the name. Offsets patched by the
        // tests are 6 version needed, 10 method, 20 compressed size, 24 uncompressed size, 28 name
        // length, 30 extra length, 34 starting disk and 42 local header offset.
        put32(cd, 0x02014b50);
        put16(cd, 20);
        put16(cd, m.method == 8 ? 20 : 10);
        put16(cd, 0);
        put16(cd, (unsigned)m.method);
        put32(cd, 0);
        put32(cd, crc_of(m.data));
        put32(cd, (UINT32)stored.size());
        put32(cd, (UINT32)m.data.size());
        put16(cd, (unsigned)m.name.size());
        put16(cd, 0);
        put16(cd, 0);
        put16(cd, 0);
        put16(cd, 0);
        put32(cd, 0);
        put32(cd, (UINT32)local);
        cd.insert(cd.end(), m.name.begin(), m.name.end());
    }
    b.cd = b.bytes.size();
    b.bytes.insert(b.bytes.end(), cd.begin(), cd.end());
    b.ecd = b.bytes.size();
    // The end record is 22 bytes before its comment. The tests patch offsets 4 disk number, 8 and
    // 10 entry counts, 12 directory size and 16 directory offset.
    put32(b.bytes, 0x06054b50);
    put16(b.bytes, 0);
    put16(b.bytes, 0);
    put16(b.bytes, (unsigned)members.size());
    put16(b.bytes, (unsigned)members.size());
    put32(b.bytes, (UINT32)cd.size());
    put32(b.bytes, (UINT32)b.cd);
    put16(b.bytes, (unsigned)comment.size());
    b.bytes.insert(b.bytes.end(), comment.begin(), comment.end());
    return b;
}

// Returns an empty vector both for a failed load and for an empty member, so a test that must tell
// them apart passes rc. The loaded buffer belongs to the caller and goes back through guarded_free
// once copied; after a failure it is not touched.
std::vector<unsigned char> load(const std::string &zip, const std::string &name, int *rc = nullptr)
{
    UINT8 *buf = nullptr;
    UINT32 len = 0;
    int r = load_zipped_file(zip.c_str(), name.c_str(), &buf, &len);
    if (rc)
        *rc = r;
    std::vector<unsigned char> v;
    if (r == 0) {
        v.assign(buf, buf + len);
        guarded_free(buf);
    }
    return v;
}

class ZipTest : public ScratchTest {};

}  // namespace

TEST_F(ZipTest, InfoZipArchivesReadCorrectly)
{
    FMT_REQUIRE_TOOL("zip");
    write_file(path("src/set/rom1.bin"), pattern(70000, 1));
    write_file(path("src/set/ROM2.BIN"), pattern(5000, 2));
    write_file(path("src/set/empty.bin"), {});
    write_file(path("src/noise.bin"), pattern(3000, 3));
    // deflated members with a directory entry and a comment
    ASSERT_EQ(run("cd src && echo 'a comment' | zip -q -9 -z ../deflated.zip set/ set/rom1.bin set/ROM2.BIN set/empty.bin noise.bin"), 0);
    // stored members
    ASSERT_EQ(run("cd src && zip -q -0 ../stored.zip set/rom1.bin set/ROM2.BIN noise.bin"), 0);
    // written to a pipe: every member followed by a data descriptor
    ASSERT_EQ(run("cd src && zip -q -fz- - set/rom1.bin set/ROM2.BIN noise.bin | cat > ../stream.zip"), 0);

    // The members lie under set/ but are asked for without it, and in the other letter case, so
    // both the path and the case have to be ignored in each of the three layouts.
    for (const char *zip : {"deflated.zip", "stored.zip", "stream.zip"}) {
        SCOPED_TRACE(zip);
        EXPECT_EQ(load(zip, "rom1.bin"), pattern(70000, 1));
        EXPECT_EQ(load(zip, "rom2.bin"), pattern(5000, 2));
        EXPECT_EQ(load(zip, "NOISE.BIN"), pattern(3000, 3));
        int rc;
        load(zip, "missing.bin", &rc);
        EXPECT_EQ(rc, -1);
    }
    int rc;
    EXPECT_TRUE(load("deflated.zip", "empty.bin", &rc).empty());
    EXPECT_EQ(rc, 0);

    // the directory walk gives the names unzip lists, in its order
    ASSERT_EQ(run("unzip -Z1 deflated.zip > names.txt"), 0);
    std::string names;
    ZipArchive *zip = zip_open("deflated.zip");
    ASSERT_NE(zip, nullptr);
    // The comment is compared by its stored length, without relying on a terminator.
    EXPECT_EQ(std::string(zip->zipfile_comment, zip->zipfile_comment_length), "a comment");
    while (ZipEntry *e = zip_read_next_entry(zip))
        names += std::string(e->name) + "\n";
    EXPECT_EQ(names, read_text(path("names.txt")));
    zip_close(zip);

    // the stream archive really carries data descriptors (flag bit 3)
    zip = zip_open("stream.zip");
    ASSERT_NE(zip, nullptr);
    ZipEntry *e = zip_read_next_entry(zip);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flag & 8);
    zip_close(zip);
}

TEST_F(ZipTest, PythonZipfileArchivesReadCorrectly)
{
    FMT_REQUIRE_TOOL("python3");
    write_file(path("a.bin"), pattern(40000, 4));
    write_file(path("b.bin"), pattern(123, 5));
    // The directory entry comes first, so the lookup has to pass over it, and dir/A.bin is then
    // asked for as a.bin.
    ASSERT_EQ(run("python3 -c \"import zipfile\n"
                  "z = zipfile.ZipFile('py.zip', 'w')\n"
                  "z.writestr('dir/', b'')\n"
                  "z.write('a.bin', 'dir/A.bin', zipfile.ZIP_DEFLATED)\n"
                  "z.write('b.bin', 'b.bin', zipfile.ZIP_STORED)\n"
                  "z.comment = b'x' * 10\n"
                  "z.close()\""),
              0);
    EXPECT_EQ(load("py.zip", "a.bin"), pattern(40000, 4));
    EXPECT_EQ(load("py.zip", "b.bin"), pattern(123, 5));
}

TEST_F(ZipTest, MembersFoundByNameIgnoringCaseAndByLowerCaseCrc)
{
    // find a pattern whose CRC shows hexadecimal letters
    std::vector<unsigned char> data;
    char lower[9], upper[9];
    // A CRC of decimal digits alone prints the same in both cases, and the upper-case lookup below
    // would then succeed. Seeds are tried until the two spellings differ.
    for (unsigned seed = 10;; seed++) {
        data = pattern(1000, seed);
        snprintf(lower, sizeof lower, "%08x", crc_of(data));
        snprintf(upper, sizeof upper, "%08X", crc_of(data));
        if (strcmp(lower, upper) != 0)
            break;
    }
    write_file(path("t.zip"), build_zip({{"set/ROM1.BIN", data, 8}, {"other", pattern(10, 1), 0}}).bytes);
    EXPECT_EQ(load("t.zip", "rom1.bin"), data);
    // No member has this name: the eight lower-case digits are matched against the directory's
    // CRCs. The upper-case spelling further down is taken as an ordinary name and fails.
    EXPECT_EQ(load("t.zip", lower), data);
    int rc;
    load("t.zip", upper, &rc);
    EXPECT_EQ(rc, -1);

    UINT32 length = 0, crc = 0;
    EXPECT_EQ(zip_crc_and_length("t.zip", "Rom1.Bin", &length, &crc), 0);
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(crc, crc_of(data));
    // no name matches: found by the expected CRC
    length = 0;
    // crc works both ways: going in it is the CRC to look for if the name is not found, coming out
    // it is the member's. With 0 going in, as in the last call, nothing matches.
    crc = crc_of(data);
    EXPECT_EQ(zip_crc_and_length("t.zip", "renamed.bin", &length, &crc), 0);
    EXPECT_EQ(length, 1000u);
    crc = 0;
    EXPECT_EQ(zip_crc_and_length("t.zip", "renamed.bin", &length, &crc), -1);
}

// The end record is looked for in the file's last 1024 bytes, then in twice
// as many at each retry, each retry logged, up to the last 65,557 bytes (the
// record and the longest comment): a record one byte further from the end
// is not found. A file shorter than a search is searched whole.
TEST_F(ZipTest, EndRecordSearchDoublesFromOneKilobyteWithinTheBound)
{
    // Builds the exact log text for a list of retries, each number being the count of bytes
    // searched from the file's end. The first search, of 1024 bytes, logs nothing and is not
    // listed.
    auto retries = [](std::initializer_list<int> sizes) {
        std::string text;
        for (int n : sizes)
            text += "Retry reading of zip ecd for " + std::to_string(n) + " bytes\n";
        return text;
    };
    // The last step is cut from 131072 to 65557, which is the 22-byte record plus a 65535-byte
    // comment.
    const std::string all = retries({2048, 4096, 8192, 16384, 32768, 65536, 65557});
    struct Case {
        size_t comment;
        std::string log;
    };
    // The record's start lies comment + 22 bytes from the end. 1002 gives 1024 and is found at
    // once, 1003 gives 1025 and needs one retry, and 3000 gives 3022, beyond 2048 but within 4096.
    // 65535 needs the whole list.
    const Case cases[] = {
        {0, ""},
        {1002, ""},    // the record's start is the first byte searched
        {1003, retries({2048})},
        {3000, retries({2048, 4096})},
        {65535, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.comment);
        // Reading the log also empties it, so this call drops what earlier steps logged and the
        // comparison below sees this open alone.
        log_text();
        // The 2000-byte member keeps the file longer than each search. Otherwise the logged sizes
        // would be cut to the file's length.
        write_file(path("c.zip"), build_zip({{"x", pattern(2000, 1), 0}}, std::string(c.comment, 'c')).bytes);
        ZipArchive *zip = zip_open("c.zip");
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(zip->zipfile_comment_length, c.comment);
        EXPECT_EQ(log_text(), c.log);
        zip_close(zip);
    }
    // Info-ZIP's own archive with a 3000-byte comment, read back by unzip
    if (system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") == 0) {
        write_file(path("src/x.bin"), pattern(2000, 1));
        write_file(path("comment.txt"), std::vector<unsigned char>(2999, 'z'));
        ASSERT_EQ(run("cd src && zip -q ../iz.zip x.bin && cd .. && zip -q -z iz.zip < comment.txt"), 0);
        ASSERT_EQ(run("unzip -tq iz.zip > /dev/null"), 0);
        log_text();
        EXPECT_EQ(load("iz.zip", "x.bin"), pattern(2000, 1));
        // The comment and the record together reach past the last 2048 bytes but stay within 4096,
        // hence two retries.
        EXPECT_EQ(log_text(), retries({2048, 4096}));
    }

    // a record whose comment claims 65535 bytes with one more byte after it
    std::vector<unsigned char> bytes = build_zip({{"x", pattern(2000, 1), 0}}, std::string(65535, 'c')).bytes;
    // The added byte puts the record's start 65558 bytes from the end, one more than the widest
    // search.
    bytes.push_back('c');
    write_file(path("far.zip"), bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(zip_open("far.zip"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in zipfile far.zip\nThe zipfile seems to be corrupt, please check it\n");
    EXPECT_EQ(log_text(), all + "Error in zipfile far.zip: Reading ECD (end of central directory)\n");

    // a 1500-byte file without a record: searched at 1024, then whole
    write_file(path("short.zip"), std::vector<unsigned char>(1500, 'q'));
    testing::internal::CaptureStdout();
    EXPECT_EQ(zip_open("short.zip"), nullptr);
    testing::internal::GetCapturedStdout();
    // Doubling 1024 would give 2048, but the file has 1500 bytes, so that is the size logged. The
    // search then stops, as the whole file has been seen.
    EXPECT_EQ(log_text(), retries({1500}) + "Error in zipfile short.zip: Reading ECD (end of central directory)\n");
}

// A zip64 archive (Info-ZIP's, which unzip reads) is told as zip64 and not
// read, not called corrupt; so is a member whose size stands in a zip64
// extra block of an archive without the zip64 end records.
TEST_F(ZipTest, Zip64IsToldAsSuchAndNotRead)
{
    const std::string told = "It is a zip64 archive, which is not read; please recompress it without zip64\n";
    if (system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") == 0) {
        write_file(path("src/x.bin"), pattern(3000, 1));
        ASSERT_EQ(run("cd src && zip -q -fz ../z64.zip x.bin"), 0);
        ASSERT_EQ(run("unzip -tq z64.zip > /dev/null"), 0);
        log_text();
        testing::internal::CaptureStdout();
        EXPECT_EQ(zip_open("z64.zip"), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in zipfile z64.zip\n" + told);
        EXPECT_EQ(log_text(), "Error in zipfile z64.zip: Zip64 archive, not read\n");
    }

    Built b = build_zip({{"x", pattern(100, 2), 0}, {"y", pattern(10, 3), 0}});
    // the first entry's uncompressed size moved to a zip64 extra block
    std::vector<unsigned char> extra = {1, 0, 8, 0, 100, 0, 0, 0, 0, 0, 0, 0};
    // The block goes behind the first entry's 46 fixed bytes and its one-byte name. It reads as id
    // 1, length 8 and a 64-bit size of 100, low byte first.
    b.bytes.insert(b.bytes.begin() + (long)(b.cd + 46 + 1), extra.begin(), extra.end());
    // All ones in the 32-bit field say that the real size stands in the zip64 block.
    set32(b.bytes, b.cd + 24, 0xffffffffu);
    set16(b.bytes, b.cd + 30, (unsigned)extra.size());
    // The 12 inserted bytes push the end record back and enlarge the directory, so its size field
    // must grow too. The directory still starts at b.cd, so its offset field stays as it was.
    size_t ecd = b.ecd + extra.size();
    set32(b.bytes, ecd + 12, (UINT32)(b.ecd - b.cd + extra.size()));
    write_file(path("m64.zip"), b.bytes);
    log_text();
    testing::internal::CaptureStdout();
    ZipArchive *zip = zip_open("m64.zip");
    ASSERT_NE(zip, nullptr);
    // The end record is an ordinary one, so the open succeeds and the fault shows only when the
    // first entry is read.
    EXPECT_EQ(zip_read_next_entry(zip), nullptr);
    zip_close(zip);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in zipfile m64.zip\n" + told);
    EXPECT_EQ(log_text(), "Error in zipfile m64.zip: Zip64 member, not read\n");
}

// A damaged archive is told once a run however often it is asked for,
// each of its faults logged once; zip_was_refused remembers it.
TEST_F(ZipTest, DamagedArchiveToldOncePerRun)
{
    // 5000 equal bytes cannot hold an end record's signature, so the open fails after the search.
    write_file(path("gradius2.zip"), std::vector<unsigned char>(5000, 0x78));
    log_text();
    testing::internal::CaptureStdout();
    // Each of the 32 calls must still return -1; only the message is held back after the first.
    for (int i = 0; i < 32; i++) {
        UINT8 *data = nullptr;
        UINT32 length = 0;
        EXPECT_EQ(load_zipped_file("gradius2.zip", "rom.bin", &data, &length), -1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in zipfile gradius2.zip\nThe zipfile seems to be corrupt, please check it\n");
    std::string log = log_text();
    size_t first = log.find("Error in zipfile gradius2.zip: Reading ECD");
    ASSERT_NE(first, std::string::npos);
    // Searching on from just behind the first match shows that no second error line was logged for
    // any fault.
    EXPECT_EQ(log.find("Error in zipfile", first + 1), std::string::npos);
    EXPECT_TRUE(zip_was_refused("gradius2.zip"));
    EXPECT_FALSE(zip_was_refused("other.zip"));
}

// A member is read only as far as asked: the part holds the first bytes of
// the data, the full length and the directory's CRC come with it; stored
// and deflated alike. Asking for more than there is gives the whole member.
TEST_F(ZipTest, MemberReadOnlyUpToTheLimit)
{
    std::vector<unsigned char> data = pattern(200000, 3);
    for (int method : {0, 8}) {
        SCOPED_TRACE(method);
        write_file(path("p.zip"), build_zip({{"rom.bin", data, method}}).bytes);
        // The limits cover nothing, one byte, a part, one short of the end, the exact size and
        // more than there is. A limit of 0 still succeeds: length is 0, while full and crc are
        // filled in.
        for (UINT32 limit : {0u, 1u, 4096u, 199999u, 200000u, 300000u}) {
            UINT8 *buf = nullptr;
            UINT32 length = 0, full = 0, crc = 0;
            ASSERT_EQ(load_zipped_file_part("p.zip", "rom.bin", limit, &buf, &length, &full, &crc), 0) << limit;
            EXPECT_EQ(length, std::min<UINT32>(limit, 200000));
            EXPECT_EQ(full, 200000u);
            EXPECT_EQ(crc, crc_of(data));
            EXPECT_EQ(memcmp(buf, data.data(), length), 0);
            guarded_free(buf);
        }
        // the CRC of the inflated data, read through a small block
        UINT32 length = 0, crc = 0;
        // This CRC comes from the member's data and not from the directory, so its equality with
        // crc_of(data) also shows that the whole member was unpacked.
        ASSERT_EQ(zip_member_crc("p.zip", "ROM.BIN", &length, &crc), 0);
        EXPECT_EQ(length, 200000u);
        EXPECT_EQ(crc, crc_of(data));
        // The next round writes another p.zip under the same name. A cached directory would
        // describe the old file, with the old method and sizes.
        zip_cache_clear();
    }
}

TEST_F(ZipTest, SixthArchivePushesOutLeastRecentlyUsed)
{
    for (int i = 0; i < 6; i++)
        write_file(path("z" + std::to_string(i) + ".zip"), build_zip({{"x", pattern(10, i), 0}}).bytes);
    // Opened in the order 0 to 5, so z0 is the least recently used when z5 needs a place. The
    // cache thus holds five.
    for (int i = 0; i < 6; i++)
        ASSERT_NE(zip_cache_open(("z" + std::to_string(i) + ".zip").c_str()), nullptr);
    // with the files gone, only cached archives still open
    for (int i = 0; i < 6; i++)
        std::filesystem::remove(path("z" + std::to_string(i) + ".zip"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(zip_cache_open("z0.zip"), nullptr);
    testing::internal::GetCapturedStdout();
    // The failed open of z0 just before must not have pushed out an archive, or one of these would
    // be gone.
    for (int i = 1; i < 6; i++)
        EXPECT_NE(zip_cache_open(("z" + std::to_string(i) + ".zip").c_str()), nullptr) << i;
}

// Damaged archives: the expected console text and logged detail.
struct Damage {
    const char *what;
    // Patches the finished archive in place. A plain function pointer, so the lambdas in the
    // tables cannot capture anything and work from the offsets in Built.
    void (*apply)(Built &b);
    // What the log says after the archive's path; check_damage looks for it with its line end, so
    // it has to be the whole rest of the line.
    const char *detail;
    // The second line on the console, after the one that names the archive.
    const char *console;
    int open_fails;   // 1: zip_open fails; 0: the member read fails
    // What zip_read_uncompressed must return. With -1 the directory walk may also fail before
    // there is an entry to read. Not looked at when open_fails is 1.
    int read_result;
};

static const char CORRUPT[] = "The zipfile seems to be corrupt, please check it";
static const char UNSUPPORTED[] = "The format of this zipfile is not supported, please recompress it";

// Run on one stored 2000-byte member, whose directory starts at 30 + 1 + 2000 = 2031. The
// directory size 0xfffffff0 added to that in 32 bits would wrap to 2015 and seem to lie within the
// file. For data past the file both sizes are raised together; if they differed, the stored-size
// check would answer first with another message.
static const Damage damages[] = {
    {"empty file", [](Built &b) { b.bytes.clear(); }, "Empty file", CORRUPT, 1, 0},
    {"truncated before the end record",
     [](Built &b) { b.bytes.resize(b.ecd + 10); }, "Reading ECD (end of central directory)", CORRUPT, 1, 0},
    {"spans disks", [](Built &b) { set16(b.bytes, b.ecd + 4, 1); }, "Cannot span disks", UNSUPPORTED, 1, 0},
    {"no entries", [](Built &b) { set16(b.bytes, b.ecd + 8, 0); set16(b.bytes, b.ecd + 10, 0); },
     "Cannot span disks", UNSUPPORTED, 1, 0},
    {"directory past the file", [](Built &b) { set32(b.bytes, b.ecd + 16, 0x7ffffff0); },
     "Seeking to central directory", CORRUPT, 1, 0},
    {"directory size past the file", [](Built &b) { set32(b.bytes, b.ecd + 12, 0xfffffff0); },
     "Seeking to central directory", CORRUPT, 1, 0},
    {"bad entry signature", [](Built &b) { b.bytes[b.cd + 2] = 9; },
     "Invalid central directory entry", CORRUPT, 0, -1},
    {"name length past the directory", [](Built &b) { set16(b.bytes, b.cd + 28, 0xffff); },
     "Invalid filename length in directory", CORRUPT, 0, -1},
    {"extra length past the directory", [](Built &b) { set16(b.bytes, b.cd + 30, 0xfff0); },
     "Invalid extra field or comment length in directory", CORRUPT, 0, -1},
    {"bad local header signature", [](Built &b) { b.bytes[1] = 'X'; }, "Reading header", CORRUPT, 0, -1},
    {"local header offset past the file", [](Built &b) { set32(b.bytes, b.cd + 42, 0x7fff0000); },
     "Reading header", CORRUPT, 0, -1},
    {"stored sizes differ", [](Built &b) { set32(b.bytes, b.cd + 24, 7); },
     "Wrong uncompressed size in store compression", CORRUPT, 0, -3},
    {"data past the file", [](Built &b) { set32(b.bytes, b.cd + 20, 0x100000); set32(b.bytes, b.cd + 24, 0x100000); },
     "Seeking to compressed data", CORRUPT, 0, -1},
    {"unsupported method", [](Built &b) { set16(b.bytes, b.cd + 10, 12); },
     "Compression method unsupported", UNSUPPORTED, 0, -2},
};

// Run on a deflated member. The data starts at 31, behind the 30-byte header and the one-letter
// name, and its first 8 bytes are flipped. The version field at b.cd + 6 is patched by halves: its
// low byte is the version, its high byte the system. A declared size of 100 is too small for the
// 2000 bytes that come out.
static const Damage deflate_damages[] = {
    {"corrupt deflate data", [](Built &b) { for (int i = 0; i < 8; i++) b.bytes[30 + 1 + i] ^= 0x5a; },
     "Inflating compressed data", CORRUPT, 0, -3},
    {"version too new", [](Built &b) { b.bytes[b.cd + 6] = 45; }, "Version too new", UNSUPPORTED, 0, -2},
    {"os needed", [](Built &b) { b.bytes[b.cd + 7] = 3; }, "OS not supported", UNSUPPORTED, 0, -2},
    {"starting disk", [](Built &b) { set16(b.bytes, b.cd + 34, 1); }, "Cannot span disks", UNSUPPORTED, 0, -2},
    {"uncompressed size too large", [](Built &b) { set32(b.bytes, b.cd + 24, 0xfffffff0); },
     "Wrong uncompressed size in deflate compression", CORRUPT, 0, -3},
    {"uncompressed size too small", [](Built &b) { set32(b.bytes, b.cd + 24, 100); },
     "Inflating compressed data", CORRUPT, 0, -3},
};

// Builds a one-member archive, damages it, and takes it through open, directory walk and read as
// far as the case allows. The console text must match exactly and the log must hold the detail;
// then the same file goes through load_zipped_file.
static void check_damage(const Damage &d, int method, const std::string &dir,
                         const std::function<std::string()> &log_text)
{
    SCOPED_TRACE(d.what);
    // Every case uses the same path, and a fault is told once per archive, so without this later
    // cases would print nothing.
    zip_cache_clear();   // each case is told afresh
    Built b = build_zip({{"x", pattern(2000, 7), method}});
    d.apply(b);
    std::string zip = dir + "/bad.zip";
    write_file(zip, b.bytes);
    log_text();
    testing::internal::CaptureStdout();
    ZipArchive *archive = zip_open(zip.c_str());
    if (d.open_fails) {
        EXPECT_EQ(archive, nullptr);
    } else {
        ASSERT_NE(archive, nullptr);
        ZipEntry *e = zip_read_next_entry(archive);
        // A null entry is accepted only for -1. Cases expecting -2 or -3 need a readable directory
        // entry, since their fault lies in the read itself.
        if (d.read_result == -1 && !e) {
            // the directory itself was refused
        } else {
            ASSERT_NE(e, nullptr);
            // The buffer follows the size the damaged entry claims, capped at 1 MiB. For a larger
            // claim, such as 0xfffffff0, the read gets a null buffer and must refuse before it
            // writes anything.
            std::vector<unsigned char> buf(std::min<UINT32>(e->uncompressed_size, 1u << 20) + 16);
            if (e->uncompressed_size <= (1u << 20))
                EXPECT_EQ(zip_read_uncompressed(archive, e, buf.data()), d.read_result);
            else
                EXPECT_EQ(zip_read_uncompressed(archive, e, nullptr), d.read_result);
        }
        zip_close(archive);
    }
    std::string out = testing::internal::GetCapturedStdout();
    // An exact match, so one fault may be told only once even though open, walk and read all ran.
    EXPECT_EQ(out, "Error in zipfile " + zip + "\n" + d.console + "\n");
    EXPECT_NE(log_text().find("Error in zipfile " + zip + ": " + d.detail + "\n"), std::string::npos);
    // the file layer fails cleanly on the same archive
    testing::internal::CaptureStdout();
    UINT8 *data = nullptr;
    UINT32 length = 0;
    // This layer gives -1 for each fault, also where the direct read gave -2 or -3.
    EXPECT_EQ(load_zipped_file(zip.c_str(), "x", &data, &length), -1);
    testing::internal::GetCapturedStdout();
}

TEST_F(ZipTest, DamagedArchivesReportTheirFault)
{
    // check_damage stands outside the fixture, so the log reader and the scratch directory are
    // handed to it.
    auto logf = [this]() { return log_text(); };
    for (const Damage &d : damages)
        check_damage(d, 0, dir_, logf);
    // These faults need method 8, as several of them show only while inflating.
    for (const Damage &d : deflate_damages)
        check_damage(d, 8, dir_, logf);
}

TEST_F(ZipTest, RawReadGivesStoredBytes)
{
    std::vector<unsigned char> data = pattern(3000, 9);
    write_file(path("r.zip"), build_zip({{"x", data, 8}}).bytes);
    ZipArchive *zip = zip_open("r.zip");
    ASSERT_NE(zip, nullptr);
    ZipEntry *e = zip_read_next_entry(zip);
    ASSERT_NE(e, nullptr);
    // zip_read_raw is given no buffer length, so the buffer must have the entry's full compressed
    // size.
    std::vector<unsigned char> raw(e->compressed_size);
    zip_suspend(zip);   // a read reopens the file by path
    EXPECT_EQ(zip_read_raw(zip, e, raw.data()), 0);
    EXPECT_EQ(raw, raw_deflate(data));
    // The archive has one member, so the walk is at its end here; zip_rewind starts it again from
    // the first entry.
    EXPECT_EQ(zip_read_next_entry(zip), nullptr);
    zip_rewind(zip);
    EXPECT_NE(zip_read_next_entry(zip), nullptr);
    zip_close(zip);
}
