/*
 * Checks that the zheap calls are interchangeable with zlib's own and that their memory comes from
 * the guarded allocator. The fixture fills one buffer, which is packed by one side and unpacked by
 * the other, in both directions, and error codes are compared for short buffers. The allocator
 * test swaps in logged page operations, counts reserves and releases through the shared page_log,
 * then refuses reservations to see the failure reach the caller.
 */
#include "formats/zheap.h"

#include <vector>

#include "base/guardalloc.h"
#include "support/page_log.h"
#include "support/zyla_test.h"

namespace {

class ZheapTest : public ZylaTest {
protected:
    std::vector<Bytef> data;
    void SetUp() override
    {
        ZylaTest::SetUp();
        // i * i wraps at 32 bits once i passes 65535, which is well defined for an unsigned type,
        // so the data is the same in each run.
        for (UINT32 i = 0; i < 100000; i++)
            data.push_back((Bytef)((i * i) >> 7));
    }
};

TEST_F(ZheapTest, RoundTripsWithZlibsOwnHelpers)
{
    // ours compresses, zlib's own inflates
    std::vector<Bytef> packed(compressBound(data.size()));
    // The length goes in as the buffer's capacity and comes out as the bytes used, so it is set
    // again before each call that reuses it.
    uLongf packed_length = packed.size();
    ASSERT_EQ(zheap_compress(packed.data(), &packed_length, data.data(), data.size()), Z_OK);
    std::vector<Bytef> out(data.size());
    uLongf out_length = out.size();
    ASSERT_EQ(uncompress(out.data(), &out_length, packed.data(), packed_length), Z_OK);
    EXPECT_EQ(out, data);

    // zlib's own compresses, ours inflates
    packed_length = packed.size();
    ASSERT_EQ(compress(packed.data(), &packed_length, data.data(), data.size()), Z_OK);
    std::fill(out.begin(), out.end(), 0);
    out_length = out.size();
    ASSERT_EQ(zheap_uncompress(out.data(), &out_length, packed.data(), packed_length), Z_OK);
    EXPECT_EQ(out_length, data.size());
    EXPECT_EQ(out, data);

    // the same codes as zlib's for a short output and a cut input
    out_length = out.size() - 1;
    EXPECT_EQ(zheap_uncompress(out.data(), &out_length, packed.data(), packed_length), Z_BUF_ERROR);
    out_length = out.size();
    EXPECT_EQ(zheap_uncompress(out.data(), &out_length, packed.data(), packed_length - 10),
              Z_DATA_ERROR);
    uLongf small = 10;
    EXPECT_EQ(zheap_compress(packed.data(), &small, data.data(), data.size()), Z_BUF_ERROR);
}

TEST_F(ZheapTest, StreamsTakeTheirMemoryFromTheGuardedAllocator)
{
#ifdef ZYLA_ALLOC_ON_MALLOC
    GTEST_SKIP() << "blocks come from the heap in this build";
#endif
    // The log is emptied before the hooks go in, so the counts below cover this test's calls
    // alone.
    page_log = PageLog{};
    guardalloc_set_page_ops(&logged_ops);
    std::vector<Bytef> packed(compressBound(data.size()));
    uLongf packed_length = packed.size();
    EXPECT_EQ(zheap_compress(packed.data(), &packed_length, data.data(), data.size()), Z_OK);
    EXPECT_GT(page_log.reserves, 0);
    // Equal counts mean that the finished call gave back each block it had reserved.
    EXPECT_EQ(page_log.releases, page_log.reserves);

    page_log.refuse_reserve = true;
    uLongf length = packed.size();
    EXPECT_EQ(zheap_compress(packed.data(), &length, data.data(), data.size()), Z_MEM_ERROR);
    std::vector<Bytef> out(data.size());
    length = out.size();
    EXPECT_EQ(zheap_uncompress(out.data(), &length, packed.data(), packed_length), Z_MEM_ERROR);
    z_stream z = {};
    zheap_attach(&z);
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_MEM_ERROR);
    // The checks above are EXPECTs, so a failed one still reaches this line. Without it later
    // tests would run on the logged operations.
    guardalloc_set_page_ops(nullptr);
}

}  // namespace
