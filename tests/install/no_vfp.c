/* Exits 0 when the CPU that runs it reports no VFP, as the console's ARM920T
   has no floating-point unit, and prints the hardware capabilities. */
#include <stdio.h>
#include <sys/auxv.h> /* getauxval, and HWCAP_ARM_VFP through <bits/hwcap.h> */

int main(void)
{
    unsigned long hwcap = getauxval(AT_HWCAP);
    printf("hwcap 0x%lx\n", hwcap);
    return (hwcap & HWCAP_ARM_VFP) ? 1 : 0;
}
