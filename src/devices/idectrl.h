// An IDE (ATA) controller with one drive: a compressed hard-disk image
// opened read-only with a writable difference file beside it. Task-file
// registers 0x1F0-0x1F7 and 0x3F6, configuration registers 0x34-0x3C.
#pragma once

#include "zytypes.h"

struct HdImage;

struct IdeInterface {
    void (*interrupt)(int state);  // may be null
};

// Fails (1) without an interface or with a non-zero reserved argument.
int ide_controller_init(int which, const IdeInterface *intf, const char *image_name,
                        int reserved);
void ide_controller_reset(int which);
HdImage *ide_open_image(const char *name);
UINT32 ide_controller_read(int which, int reg, int size);
void ide_controller_write(int which, int reg, int size, UINT32 data);
void ide_read_completion(int which);
void ide_write_completion(int which);

// Bus handlers of controller 0; a set mask bit is a bit not accessed.
UINT32 ide_controller32_0_r(UINT32 offset, UINT32 mem_mask);
void ide_controller32_0_w(UINT32 offset, UINT32 data, UINT32 mem_mask);
UINT16 ide_controller16_0_r(UINT32 offset, UINT16 mem_mask);
void ide_controller16_0_w(UINT32 offset, UINT16 data, UINT16 mem_mask);

void ide_reset_state();
