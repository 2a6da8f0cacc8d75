// memory_init for the running machine: gathers what the memory system needs
// of each CPU from the machine description, the CPU interface and the ROM
// regions.
#include "cpuintrf.h"
#include "driver.h"
#include "memory.h"
#include "romload.h"
#include "zyla.h"

int memory_init()
{
    MemoryMachineConfig config = {};
    config.cpu_count = cpu_count < MEM_MAX_CPU ? cpu_count : MEM_MAX_CPU;
    for (int i = 0; i < config.cpu_count; i++) {
        const CpuSlot &slot = Machine->drv->cpus[i];
        const CpuTypeRecord *record = cpunum_type_record(i);
        MemoryCpuConfig &c = config.cpu[i];
        c.type_word = slot.type;
        c.databus_width = cpunum_databus_width(i);
        c.memory_read = record ? record->memory_read : nullptr;
        c.memory_read_map = slot.memory_read;
        c.memory_write_map = slot.memory_write;
        c.port_read_map = slot.port_read;
        c.port_write_map = slot.port_write;
        c.region = region_data(0x81 + i);
        c.region_length = region_length(0x81 + i);
    }
    return memory_init_config(&config);
}
