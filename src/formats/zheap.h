// zlib's memory: its streams allocate through the guarded allocator like
// every other block of the program.
#pragma once

#include <zlib.h>

// Points z's allocation callbacks at the guarded allocator; call before
// inflateInit or deflateInit.
void zheap_attach(z_stream *z);

// zlib's one-call uncompress and compress (zlib format, default level) on
// streams that allocate through zheap_attach; lengths and results as
// zlib's own.
int zheap_uncompress(Bytef *dest, uLongf *dest_length, const Bytef *source, uLong source_length);
int zheap_compress(Bytef *dest, uLongf *dest_length, const Bytef *source, uLong source_length);
