// IDE controller: commands run through the task file; sector transfers
// complete on one-shot timers 100 us after they start.
#include "devices/idectrl.h"

#include <cstdio>
#include <cstring>

#include "cpuintrf.h"
#include "formats/hdimage.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "timer.h"

namespace {

// Emulates a single IDE controller with one disk, whose geometry and contents come from a hard
// disk image. Register writes set the position and sector count, and a write to 0x1f7 starts a
// command. Data passes through a one-sector buffer: a read fills it on a timer and the host drains
// it, while a write lets the host fill it and stores it on a timer. Each completion steps the
// position and raises the interrupt, and DRQ tells whether the data port is open. The bus handlers
// at the end turn masked 16-bit and 32-bit accesses into register accesses.
enum {
    IDE_STATUS_BUSY = 0x80,
    IDE_STATUS_DRDY = 0x40,
    IDE_STATUS_DSC = 0x10,
    IDE_STATUS_DRQ = 0x08,
    IDE_STATUS_ERR = 0x01
};

// Reads and writes of several sectors interrupt once for each sector, not once for a whole block.
enum {
    IDE_CMD_READ_MULTIPLE = 0x20,
    IDE_CMD_WRITE_MULTIPLE = 0x30,
    IDE_CMD_SET_CONFIG = 0x91,
    IDE_CMD_IDENTIFY = 0xec
};

constexpr int SECTOR = 512;
// Both delays are in seconds: 100 us for a sector and 5 ms for a reset.
constexpr double TRANSFER_TIME = 0.0001;
constexpr double RESET_TIME = 0.005;
constexpr int NAME_MAX_BYTES = 1024;

// cur_sector counts from 1, while cylinder and head count from 0. sector_count is 16 bits wide
// because a request can be for 256 sectors. cur_head_reg keeps the whole byte last written, and
// cur_head just its low four bits for addressing.
struct IdeController {
    UINT8 adapter_control;
    UINT8 status;
    UINT8 error;
    UINT8 interrupt_pending;
    UINT8 buffer[SECTOR];
    UINT16 buffer_offset;
    UINT16 sector_count;
    UINT16 cur_cylinder;
    UINT8 cur_sector;
    UINT8 cur_head;
    UINT8 cur_head_reg;
    UINT16 num_cylinders;
    UINT8 num_sectors;
    UINT8 num_heads;
    UINT8 config_unknown;
    UINT8 config_register[16];
    UINT8 config_register_num;
    const IdeInterface *intf;
    HdImage *disk;
};

IdeController ide;

// Raises the line and remembers it, so that a status read knows there is something to acknowledge.
// The callback is optional.
void ide_signal_interrupt(IdeController *c)
{
    if (c->intf && c->intf->interrupt)
        c->intf->interrupt(1);
    c->interrupt_pending = 1;
}

void ide_clear_interrupt(IdeController *c)
{
    if (c->intf && c->intf->interrupt)
        c->intf->interrupt(0);
    c->interrupt_pending = 0;
}

// The block address of the current position; -1 when it lies before the
// disk (sector 0).
INT64 ide_lba(const IdeController *c)
{
    // With 4 heads and 16 sectors, cylinder 1, head 2, sector 3 gives 3 + (1 * 4 + 2) * 16 - 1 =
    // 98. The 64-bit casts matter because the product can exceed a 32-bit signed integer.
    return (INT64)c->cur_sector +
           ((INT64)c->cur_cylinder * c->num_heads + c->cur_head) * c->num_sectors - 1;
}

// Carries from sector to head to cylinder: with 16 sectors and 4 heads, sector 16 of head 3 is
// followed by sector 1 of head 0 on the next cylinder.
void ide_next_sector(IdeController *c)
{
    c->cur_sector++;
    if (c->cur_sector > c->num_sectors) {
        c->cur_sector = 1;
        c->cur_head++;
        if (c->cur_head >= c->num_heads) {
            c->cur_head = 0;
            c->cur_cylinder++;
        }
    }
}

// Forms name with its extension replaced by (or extended with) ext; false
// when the result does not fit.
bool ide_image_name(char *out, const char *name, const char *ext)
{
    const char *dot = strrchr(name, '.');
    size_t base = dot ? (size_t)(dot - name) : strlen(name);
    // The extra 1 is for the terminator; out must hold NAME_MAX_BYTES.
    if (base + strlen(ext) + 1 > NAME_MAX_BYTES)
        return false;
    memcpy(out, name, base);
    strcpy(out + base, ext);
    return true;
}

// Stores the low 16 bits of value, low byte first, at a word index rather than a byte offset.
void ide_put_word(UINT8 *buffer, int word, int value)
{
    buffer[word * 2] = (UINT8)value;
    buffer[word * 2 + 1] = (UINT8)(value >> 8);
}

// Reports the geometry now in force, so heads and sectors changed by the set-configuration command
// show up here.
void ide_build_identify(IdeController *c)
{
    memset(c->buffer, 0, SECTOR);
    ide_put_word(c->buffer, 0, 0x045a);
    ide_put_word(c->buffer, 1, c->num_cylinders);
    ide_put_word(c->buffer, 3, c->num_heads);
    // Bytes per track, cut to 16 bits: 63 sectors give 32256, but 128 would give 0.
    ide_put_word(c->buffer, 4, (c->num_sectors * SECTOR) & 0xffff);
    ide_put_word(c->buffer, 5, 0x0200);
    ide_put_word(c->buffer, 6, c->num_sectors);
    // Words 10 to 19, the serial number field in the ATA layout, are blank-filled text.
    memset(c->buffer + 20, ' ', 20);
}

void ide_reset_callback(int which)
{
    ide_controller_reset(which);
}

// The data port moves size bytes (1, 2 or 4) little-endian at the buffer
// offset; bytes past the sector's end are not taken.
UINT32 ide_data_read(IdeController *c, int size)
{
    if (!(c->status & IDE_STATUS_DRQ))
        return 0;
    int n = size > 2 ? 4 : size;
    UINT32 value = 0;
    for (int i = 0; i < n && c->buffer_offset < SECTOR; i++)
        value |= (UINT32)c->buffer[c->buffer_offset++] << (8 * i);
    // The sector is drained, so the port closes until new data arrives. With a count of 2, the
    // first drain leaves 1 and schedules another read; the second leaves 0 and schedules nothing.
    if (c->buffer_offset >= SECTOR) {
        c->buffer_offset = 0;
        c->status &= ~IDE_STATUS_DRQ;
        UINT16 before = c->sector_count;
        if (c->sector_count)
            c->sector_count--;
        if (before > 1) {
            timer_oneshot(TRANSFER_TIME, 0, ide_read_completion);
            c->status |= IDE_STATUS_BUSY;
        }
    }
    return value;
}

void ide_data_write(IdeController *c, int size, UINT32 data)
{
    if (!(c->status & IDE_STATUS_DRQ))
        return;
    int n = size > 2 ? 4 : size;
    for (int i = 0; i < n && c->buffer_offset < SECTOR; i++)
        c->buffer[c->buffer_offset++] = (UINT8)(data >> (8 * i));
    // A full buffer closes the port, so later writes are ignored and cannot disturb the data
    // before ide_write_completion stores it.
    if (c->buffer_offset >= SECTOR) {
        c->buffer_offset = 0;
        c->status &= ~IDE_STATUS_DRQ;
        timer_oneshot(TRANSFER_TIME, 0, ide_write_completion);
        c->status |= IDE_STATUS_BUSY;
    }
}

void ide_command(IdeController *c, int command)
{
    // A new command withdraws any interrupt left from the previous one.
    ide_clear_interrupt(c);
    switch (command) {
    case IDE_CMD_READ_MULTIPLE:
        errorlog_printf("IDE Read multiple: C=%d H=%d S=%d LBA=%d count=%d\n", c->cur_cylinder,
                        c->cur_head, c->cur_sector, (int)ide_lba(c), c->sector_count);
        c->buffer_offset = 0;
        timer_oneshot(TRANSFER_TIME, 0, ide_read_completion);
        c->status |= IDE_STATUS_BUSY;
        break;
    case IDE_CMD_WRITE_MULTIPLE:
        errorlog_printf("IDE Write multiple: C=%d H=%d S=%d LBA=%d count=%d\n", c->cur_cylinder,
                        c->cur_head, c->cur_sector, (int)ide_lba(c), c->sector_count);
        c->buffer_offset = 0;
        // The port opens at once, without a timer or an interrupt; the first interrupt comes when
        // a full sector has been stored.
        c->status |= IDE_STATUS_DRQ;
        break;
    case IDE_CMD_SET_CONFIG:
        errorlog_printf("IDE Set configuration (%d heads, %d sectors)\n", c->cur_head + 1,
                        c->sector_count);
        // The head register holds the highest head number, so head 3 means 4 heads. The new values
        // take part in ide_lba from the next transfer on.
        c->num_sectors = (UINT8)c->sector_count;
        c->num_heads = (UINT8)(c->cur_head + 1);
        ide_signal_interrupt(c);
        break;
    case IDE_CMD_IDENTIFY:
        errorlog_printf("IDE Read features\n");
        c->buffer_offset = 0;
        // A count of 1 makes ide_data_read stop after this buffer instead of scheduling a disk
        // read.
        c->sector_count = 1;
        ide_build_identify(c);
        // The mask 0x7e clears BUSY and ERR and keeps the bits between them.
        c->status = (UINT8)((c->status | IDE_STATUS_DSC | IDE_STATUS_DRQ) & 0x7e);
        c->error = 0;
        ide_signal_interrupt(c);
        break;
    default:
        errorlog_printf("IDE unknown command (%02X)\n", command);
        break;
    }
}

// Where a bus access lands: the first byte the mask lets through and the
// number of such bytes.
struct IdeBusAccess {
    int first, size;
};

// A zero byte in the mask means that byte takes part. For 0xffff00ff the result is first 1, size
// 1; with nothing enabled it is first 0, size 0.
IdeBusAccess ide_bus_access(UINT32 mem_mask, int bytes)
{
    IdeBusAccess access = {-1, 0};
    for (int b = 0; b < bytes; b++) {
        if (((mem_mask >> (8 * b)) & 0xff) == 0) {
            if (access.first < 0)
                access.first = b;
            access.size++;
        }
    }
    if (access.first < 0)
        access.first = 0;
    return access;
}

}  // namespace

void ide_reset_state()
{
    ide = {};
}
MODULE_RESET(ide_reset_state);

// Prefers a difference image layered on the base image, creating it when it cannot be opened. If
// that fails too, the base image itself is returned; null means that the base could not be opened.
// The base stays open because the difference image refers to it.
HdImage *ide_open_image(const char *name)
{
    char path[NAME_MAX_BYTES];
    if (!ide_image_name(path, name, ".chd"))
        return nullptr;
    HdImage *parent = hdimage_open(path, 0, nullptr);
    if (!parent)
        return nullptr;

    // The result needs no check: this extension is as long as the one that has just fitted.
    ide_image_name(path, name, ".dif");
    HdImage *diff = hdimage_open(path, 1, parent);
    if (diff)
        return diff;

    const HdImageHeader *parent_header = hdimage_get_header(parent);
    if (!parent_header)
        return parent;
    HdImageHeader header = *parent_header;
    header.flags |= HDFLAG_HAS_PARENT | HDFLAG_WRITEABLE;
    header.compression = HDCOMPRESSION_NONE;
    // The new image records the parent's checksum as its link to it, and its own checksum starts
    // as zero.
    memcpy(header.parent_md5, parent_header->md5, sizeof(header.parent_md5));
    memset(header.md5, 0, sizeof(header.md5));
    if (hdimage_create(path, &header) != 0)
        return parent;
    diff = hdimage_open(path, 1, parent);
    return diff ? diff : parent;
}

// Returns 1 for a null interface or a nonzero reserved argument. A disk that cannot be opened
// still gives 0, and transfers then end with the error status. Status starts as 0; DRDY is set
// only by ide_controller_reset.
int ide_controller_init(int which, const IdeInterface *intf, const char *image_name, int reserved)
{
    (void)which;
    if (!intf || reserved != 0)
        return 1;
    ide = {};
    ide.intf = intf;
    if (image_name)
        ide.disk = ide_open_image(image_name);
    if (ide.disk) {
        const HdImageHeader *header = hdimage_get_header(ide.disk);
        if (header) {
            ide.num_cylinders = (UINT16)header->cylinders;
            ide.num_sectors = (UINT8)header->sectors;
            ide.num_heads = (UINT8)header->heads;
        }
    }
    return 0;
}

// Leaves the position, geometry and disk as they are; overwriting status is also what ends the
// BUSY state of a soft reset.
void ide_controller_reset(int)
{
    ide.status = IDE_STATUS_DRDY | IDE_STATUS_DSC;
    ide.error = 0;
    ide.buffer_offset = 0;
    ide_clear_interrupt(&ide);
}

UINT32 ide_controller_read(int, int reg, int size)
{
    IdeController *c = &ide;
    if (reg != 0x1f0)
        errorlog_printf("%08X:IDE read at %03X, size=%d\n", activecpu_get_reg(-1), reg, size);
    switch (reg) {
    case 0x1f0: return ide_data_read(c, size);
    case 0x1f1: return c->error;
    case 0x1f2: return c->sector_count;
    case 0x1f3: return c->cur_sector;
    case 0x1f4: return c->cur_cylinder & 0xff;
    case 0x1f5: return c->cur_cylinder >> 8;
    case 0x1f6: return c->cur_head_reg;
    case 0x1f7:
        // Reading status here acknowledges the interrupt; the same status at 0x3f6 leaves it
        // pending.
        if (c->interrupt_pending)
            ide_clear_interrupt(c);
        return c->status;
    case 0x3f6: return c->status;
    case 0x34: return c->config_unknown;
    case 0x38: return c->config_register_num;
    case 0x3c:
        // 0x38 selects one of 16 registers and 0x3c accesses it; a larger index reads as 0 and its
        // writes are dropped.
        return c->config_register_num < 16 ? c->config_register[c->config_register_num] : 0;
    default:
        errorlog_printf("%08X:unknown IDE read at %03X, size=%d\n", activecpu_get_reg(-1), reg,
                        size);
        return 0;
    }
}

void ide_controller_write(int which, int reg, int size, UINT32 data)
{
    IdeController *c = &ide;
    if (reg != 0x1f0)
        errorlog_printf("%08X:IDE write to %03X = %08X, size=%d\n", activecpu_get_reg(-1), reg,
                        data, size);
    switch (reg) {
    case 0x1f0:
        ide_data_write(c, size, data);
        break;
    case 0x1f1:
        break;
    case 0x1f2:
        // A written 0 asks for 256 sectors.
        c->sector_count = (data & 0xff) ? (UINT16)(data & 0xff) : 256;
        break;
    case 0x1f3:
        c->cur_sector = (UINT8)data;
        break;
    case 0x1f4:
        // The cylinder is written in two halves: 0x23 here and 0x01 to 0x1f5 give 0x0123.
        c->cur_cylinder = (UINT16)((c->cur_cylinder & 0xff00) | (data & 0xff));
        break;
    case 0x1f5:
        c->cur_cylinder = (UINT16)((c->cur_cylinder & 0x00ff) | ((data & 0xff) << 8));
        break;
    case 0x1f6:
        c->cur_head = (UINT8)(data & 0x0f);
        c->cur_head_reg = (UINT8)data;
        break;
    case 0x1f7:
        ide_command(c, (int)(data & 0xff));
        break;
    case 0x3f6:
        c->adapter_control = (UINT8)data;
        // Only the exact value 4 starts a reset. The controller shows BUSY without DRDY until the
        // timer calls ide_controller_reset.
        if ((data & 0xff) == 4) {
            c->status = (UINT8)((c->status | IDE_STATUS_BUSY) & ~IDE_STATUS_DRDY);
            timer_oneshot(RESET_TIME, which, ide_reset_callback);
        }
        break;
    case 0x34:
        c->config_unknown = (UINT8)data;
        break;
    case 0x38:
        c->config_register_num = (UINT8)data;
        break;
    case 0x3c:
        if (c->config_register_num < 16)
            c->config_register[c->config_register_num] = (UINT8)data;
        break;
    default:
        break;
    }
}

void ide_read_completion(int)
{
    IdeController *c = &ide;
    INT64 lba = ide_lba(c);
    // The range checks come before the cast, so position -1 never reaches the disk as a huge block
    // number. A result of 1 means that the one sector was transferred.
    bool ok = c->disk && lba >= 0 && lba <= 0xffffffffLL &&
              hdimage_read_sectors(c->disk, (UINT32)lba, 1, c->buffer) == 1;
    c->status = (UINT8)((c->status | IDE_STATUS_DSC | IDE_STATUS_DRQ) & 0x7e);
    if (ok) {
        // Stepping now, and only on success, lets the next completion use the following sector,
        // while a failed one keeps its position for the host to read.
        ide_next_sector(c);
        c->error = 0;
    } else {
        c->status |= IDE_STATUS_ERR;
        c->error = 0x80;
    }
    ide_signal_interrupt(c);
}

void ide_write_completion(int)
{
    IdeController *c = &ide;
    INT64 lba = ide_lba(c);
    bool ok = c->disk && lba >= 0 && lba <= 0xffffffffLL &&
              hdimage_write_sectors(c->disk, (UINT32)lba, 1, c->buffer) == 1;
    c->status = (UINT8)((c->status | IDE_STATUS_DSC | IDE_STATUS_DRQ) & 0x7e);
    if (ok) {
        ide_next_sector(c);
        c->error = 0;
        // DRQ stays set while sectors remain, inviting the host to fill the buffer again. The zero
        // test keeps the unsigned count from wrapping.
        if (c->sector_count == 0 || --c->sector_count == 0)
            c->status &= ~IDE_STATUS_DRQ;
    } else {
        c->status |= IDE_STATUS_ERR;
        c->error = 0x80;
    }
    ide_signal_interrupt(c);
}

// Offset 0x7d with mask 0xffff00ff is register 0x1f5, one byte wide, and its value is shifted left
// by 8 into the byte lane that the CPU reads.
UINT32 ide_controller32_0_r(UINT32 offset, UINT32 mem_mask)
{
    IdeBusAccess a = ide_bus_access(mem_mask, 4);
    int reg = (int)(offset * 4) + a.first;
    return ide_controller_read(0, reg, a.size) << (8 * (reg & 3));
}

void ide_controller32_0_w(UINT32 offset, UINT32 data, UINT32 mem_mask)
{
    IdeBusAccess a = ide_bus_access(mem_mask, 4);
    int reg = (int)(offset * 4) + a.first;
    // Shifts the selected lane down so that the register sees its value from bit 0.
    ide_controller_write(0, reg, a.size, data >> (8 * (reg & 3)));
}

UINT16 ide_controller16_0_r(UINT32 offset, UINT16 mem_mask)
{
    // A masked low byte selects the odd register: offset 0xfb with mask 0x00ff reads 0x1f7 and
    // returns it in the high byte. Only a zero mask makes a two-byte access.
    int reg = (int)(offset * 2) + ((mem_mask & 0x00ff) ? 1 : 0);
    int size = mem_mask == 0 ? 2 : 1;
    return (UINT16)(ide_controller_read(0, reg, size) << (8 * (reg & 1)));
}

void ide_controller16_0_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    int reg = (int)(offset * 2) + ((mem_mask & 0x00ff) ? 1 : 0);
    int size = mem_mask == 0 ? 2 : 1;
    ide_controller_write(0, reg, size, (UINT32)data >> (8 * (reg & 1)));
}
