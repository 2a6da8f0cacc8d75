// zlib's allocation callbacks and its one-call helpers on the guarded
// allocator.
#include "formats/zheap.h"

#include "base/guardalloc.h"

static voidpf zheap_alloc(voidpf, uInt items, uInt size)
{
    return guarded_calloc(items, size);
}

static void zheap_free(voidpf, voidpf address)
{
    guarded_free(address);
}

void zheap_attach(z_stream *z)
{
    z->zalloc = zheap_alloc;
    z->zfree = zheap_free;
    z->opaque = Z_NULL;
}

// zlib's one-call compress (pack) or uncompress, handing the stream its
// input and output in pieces of at most 4 GiB - 1 (a stream's lengths are
// 32-bit).
static int zheap_one_call(bool pack, Bytef *dest, uLongf *dest_length, const Bytef *source,
                          uLong source_length)
{
    z_stream z = {};
    zheap_attach(&z);
    z.next_in = const_cast<Bytef *>(source);
    z.next_out = dest;
    uLong out_left = *dest_length, in_left = source_length;
    int err = pack ? deflateInit(&z, Z_DEFAULT_COMPRESSION) : inflateInit(&z);
    if (err != Z_OK)
        return err;
    const uInt most = (uInt)-1;
    do {
        if (z.avail_out == 0) {
            z.avail_out = out_left > most ? most : (uInt)out_left;
            out_left -= z.avail_out;
        }
        if (z.avail_in == 0) {
            z.avail_in = in_left > most ? most : (uInt)in_left;
            in_left -= z.avail_in;
        }
        err = pack ? deflate(&z, in_left ? Z_NO_FLUSH : Z_FINISH) : inflate(&z, Z_NO_FLUSH);
    } while (err == Z_OK);
    *dest_length = z.total_out;
    bool room_left = out_left + z.avail_out != 0;
    pack ? deflateEnd(&z) : inflateEnd(&z);
    if (err == Z_STREAM_END)
        return Z_OK;
    // a dictionary or an input that ends early is bad data; a full output
    // is a short buffer
    if (!pack && (err == Z_NEED_DICT || (err == Z_BUF_ERROR && room_left)))
        return Z_DATA_ERROR;
    return err;
}

int zheap_uncompress(Bytef *dest, uLongf *dest_length, const Bytef *source, uLong source_length)
{
    return zheap_one_call(false, dest, dest_length, source, source_length);
}

int zheap_compress(Bytef *dest, uLongf *dest_length, const Bytef *source, uLong source_length)
{
    return zheap_one_call(true, dest, dest_length, source, source_length);
}
