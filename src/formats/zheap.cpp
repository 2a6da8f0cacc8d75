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

// Hands the stream the next piece of `left` bytes when its side is empty:
// a stream's lengths are 32-bit.
static void zheap_refill(uInt *avail, uLong *left)
{
    const uInt most = (uInt)-1;
    if (*avail == 0) {
        *avail = *left > most ? most : (uInt)*left;
        *left -= *avail;
    }
}

int zheap_uncompress(Bytef *dest, uLongf *dest_length, const Bytef *source, uLong source_length)
{
    z_stream z = {};
    zheap_attach(&z);
    z.next_in = const_cast<Bytef *>(source);
    z.next_out = dest;
    uLong out_left = *dest_length;
    int err = inflateInit(&z);
    if (err != Z_OK)
        return err;
    do {
        zheap_refill(&z.avail_out, &out_left);
        zheap_refill(&z.avail_in, &source_length);
        err = inflate(&z, Z_NO_FLUSH);
    } while (err == Z_OK);
    *dest_length = z.total_out;
    bool room_left = out_left + z.avail_out != 0;
    inflateEnd(&z);
    if (err == Z_STREAM_END)
        return Z_OK;
    // a dictionary or an input that ends early is bad data; a full output
    // is a short buffer
    if (err == Z_NEED_DICT || (err == Z_BUF_ERROR && room_left))
        return Z_DATA_ERROR;
    return err;
}

int zheap_compress(Bytef *dest, uLongf *dest_length, const Bytef *source, uLong source_length)
{
    z_stream z = {};
    zheap_attach(&z);
    z.next_in = const_cast<Bytef *>(source);
    z.next_out = dest;
    uLong out_left = *dest_length;
    int err = deflateInit(&z, Z_DEFAULT_COMPRESSION);
    if (err != Z_OK)
        return err;
    do {
        zheap_refill(&z.avail_out, &out_left);
        zheap_refill(&z.avail_in, &source_length);
        err = deflate(&z, source_length ? Z_NO_FLUSH : Z_FINISH);
    } while (err == Z_OK);
    *dest_length = z.total_out;
    deflateEnd(&z);
    return err == Z_STREAM_END ? Z_OK : err;
}
