// blitter.cpp - the MMSP2 blitter's registers (a stub for now).
//
// Modelled so far: the 32-bit registers are stored and read back; the status
// register reads 0 (idle). Operations, busy time, the hold and violations are
// still to come. Video memory is reached through model::video_memory().
#include "mmsp2_model.h"
#include "mmsp2_io_regs.h"
#include "model.h"

#include <array>

namespace model {
namespace {

constexpr uint32_t STATUS = 0x34;

std::array<uint32_t, mmsp2::BLITTER_SIZE / 4> registers;
bool hold;

} // namespace

uint32_t blitter_read(uint32_t offset)
{
    if (offset >= mmsp2::BLITTER_SIZE || (offset & 3) != 0 || offset == STATUS)
        return 0;
    return registers[offset / 4];
}

void blitter_write(uint32_t offset, uint32_t value)
{
    if (offset >= mmsp2::BLITTER_SIZE || (offset & 3) != 0 || offset == STATUS)
        return;
    registers[offset / 4] = value;
}

void blitter_reset()
{
    registers.fill(0);
    hold = false;
}

} // namespace model

extern "C" uint32_t mmsp2_blitter_peek(uint32_t offset)
{
    model::ModelLock lock;
    return model::blitter_read(offset);
}

extern "C" void mmsp2_blitter_hold(int on)
{
    model::ModelLock lock;
    model::hold = on != 0;
}
