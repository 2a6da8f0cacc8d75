// Fuzz target: the sample loader's WAV reader.
#include "common.h"
#include "fuzz_memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OsdFile file = fuzz_memory_file(data, size);
    // the reader's block is tracked: a tracking level frees it
    begin_resource_tracking();
    readsample(&file);
    end_resource_tracking();
    free(file.data);
    return 0;
}
