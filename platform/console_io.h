/* console_io.h - the one seam between the system and the console's hardware.
 *
 * Everything that touches the console's device files (/dev/mem, /dev/GPIO,
 * /dev/batt) or its registers goes through these calls. On the console they
 * are the C library's calls and volatile loads and stores; on a PC they reach
 * the console model (platform/model/), so a host build never opens the host's
 * own device files.
 */
#ifndef CONSOLE_IO_H
#define CONSOLE_IO_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

/* The offset of console_mmap is a physical address, and the console's windows
 * lie above 2 GB: off_t must be 64 bits (build with -D_FILE_OFFSET_BITS=64 on a
 * 32-bit system, as the system itself and mmsp2-model.pc do), so that the
 * address stays positive and every caller passes it as the seam takes it. */
typedef char console_io_needs_64_bit_off_t[sizeof(off_t) == 8 ? 1 : -1];

#ifdef __cplusplus
extern "C" {
#endif

/* Same meaning as open(2), read(2), mmap(2) and munmap(2). Descriptors that
 * console_open returns are closed with close(2). */
int console_open(const char *path, int flags);
ssize_t console_read(int fd, void *buf, size_t count);
void *console_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset);
int console_munmap(void *addr, size_t length);

/* Register access through a pointer into a mapping: exactly one access of the
 * stated width each, in program order. */
uint16_t console_read16(const volatile uint16_t *reg);
void console_write16(volatile uint16_t *reg, uint16_t value);
uint32_t console_read32(const volatile uint32_t *reg);
void console_write32(volatile uint32_t *reg, uint32_t value);

#ifdef __cplusplus
}
#endif

#endif /* CONSOLE_IO_H */
