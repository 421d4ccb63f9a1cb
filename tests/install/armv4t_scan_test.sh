#!/usr/bin/env bash
# armv4t_scan_test.sh SCANNER - the instruction scan against a table of
# assembled instructions: those that the scan must report, each with what it
# reports, go into one object file, those that ARMv4T has (a literal pool
# holding a clz word among them) into another, and the two transcripts are
# compared whole (the encodings left out). A stripped file is refused.
set -euo pipefail
scan=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# arch      fpu      mode   reported as (- : passes)      instruction(s)
table=$(cat <<'TABLE'
armv4t      -        arm    -                               bx lr
armv4t      -        arm    -                               umull r0, r1, r2, r3
armv4t      -        arm    -                               smlal r0, r1, r2, r3
armv4t      -        arm    -                               mla r0, r1, r2, r3
armv4t      -        arm    -                               ldrh r0, [r1, #2]
armv4t      -        arm    -                               strh r0, [r1], -r2
armv4t      -        arm    -                               ldrsb r0, [r1]
armv4t      -        arm    -                               ldrsh r0, [r1, #-6]!
armv4t      -        arm    -                               swp r0, r1, [r2]
armv4t      -        arm    -                               swpb r0, r1, [r2]
armv5t      -        arm    -                               bkpt #3
armv4t      -        arm    -                               pop {pc}
armv4t      -        arm    -                               push {r4-r11, lr}
armv4t      -        arm    -                               mcr p15, 0, r0, c7, c10, 4
armv4t      -        arm    -                               mrc p15, 0, r0, c1, c0, 0
armv4t      -        arm    -                               mrs r0, cpsr
armv4t      -        arm    -                               msr cpsr_c, #0xd3
armv4t      -        arm    -                               svc #0
armv4t      -        arm    -                               ldr r0, =0xe16f0f11; bx lr; .ltorg
armv4t      -        thumb  -                               bx lr
armv4t      -        thumb  -                               bl thumb_target
armv5te     -        arm    clz                             clz r0, r1
armv5te     -        arm    blx (register)                  blx r3
armv5te     -        arm    blx (immediate)                 blx thumb_target
armv5te     -        arm    ldrd                            ldrd r0, r1, [r2]
armv5te     -        arm    strd                            strd r0, r1, [r2, #8]
armv5te     -        arm    pld                             pld [r0, #32]
armv5te     -        arm    saturating add/subtract (qadd, qsub, ...)  qadd r0, r1, r2
armv5te     -        arm    saturating add/subtract (qadd, qsub, ...)  qdsub r0, r1, r2
armv5te     -        arm    halfword multiply (smulxy, smlaxy, smulwy, ...)  smulbb r0, r1, r2
armv5te     -        arm    halfword multiply (smulxy, smlaxy, smulwy, ...)  smlawt r0, r1, r2, r3
armv5te     -        arm    mcrr/mrrc                       mcrr p15, 0, r0, r1, c2
armv5te     -        thumb  blx (register)                  blx r3
armv5te     -        thumb  blx (immediate)                 blx arm_target
armv6       -        arm    ldrex/strex                     ldrex r0, [r1]
armv6       -        arm    ldrex/strex                     strex r2, r0, [r1]
armv6       -        arm    umaal                           umaal r0, r1, r2, r3
armv6       -        arm    ssat/usat (saturating)          usat r0, #8, r1
armv6       -        arm    media instruction of ARMv6 or later (sxtb, uxth, rev, pkhbt, smlad, ubfx, udiv, ...)  sxtb r0, r1
armv6       -        arm    media instruction of ARMv6 or later (sxtb, uxth, rev, pkhbt, smlad, ubfx, udiv, ...)  rev r0, r1
armv6       -        arm    media instruction of ARMv6 or later (sxtb, uxth, rev, pkhbt, smlad, ubfx, udiv, ...)  uadd8 r0, r1, r2
armv6       -        arm    unconditional instruction of ARMv6 or later (cps, setend, srs, rfe, barriers, ...)  setend be
armv6       -        thumb  cps                             cpsid i
armv6t2     -        arm    unprivileged halfword or signed load/store (ARMv6T2)  ldrht r0, [r1], #2
armv6k      -        arm    hint (nop, yield, wfe, wfi, sev)  wfi
armv7-a     -        arm    movw                            movw r0, #0x1234
armv7-a     -        arm    movt                            movt r0, #0x1234
armv7-a     -        arm    mls                             mls r0, r1, r2, r3
armv7-a     -        arm    media instruction of ARMv6 or later (sxtb, uxth, rev, pkhbt, smlad, ubfx, udiv, ...)  ubfx r0, r1, #2, #3
armv7-a     -        arm    unconditional instruction of ARMv6 or later (cps, setend, srs, rfe, barriers, ...)  dmb ish
armv7-a     vfpv3    arm    VFP/NEON                        vadd.f64 d0, d1, d2
armv7-a     vfpv3    arm    VFP/NEON                        vmrs r0, fpscr
armv7-a     vfpv3    arm    VFP/NEON                        vldr d0, [r0, #8]
armv7-a     neon     arm    NEON                            vadd.i32 q0, q1, q2
armv7-a     neon     arm    NEON                            vld1.32 {d0}, [r0]
armv7-a     -        thumb  Thumb-2                         movw r0, #0x1234
armv7-a     -        thumb  Thumb-2                         ldr.w r0, [r1, #4]
armv7-a     -        thumb  cbz/cbnz                        cbz r0, 1f; adds r0, #1; 1:
armv7-a     -        thumb  it or hint                      it eq; addeq r0, r0, r1
TABLE
)

# A case is a function of its own, case_N, after the Thumb and the ARM
# function that the calls of the table go to.
header=$'\t.syntax unified\n\t.text\n\t.arch armv4t\n\t.thumb\n\t.type thumb_target, %function\n\t.thumb_func\nthumb_target:\n\tbx lr\n'
header+=$'\t.arm\n\t.type arm_target, %function\narm_target:\n\tbx lr\n'
printf '%s' "$header" > flagged.s
printf '%s' "$header" > passing.s
expected=
n=0 flagged=0
while IFS= read -r line; do
  read -r arch fpu mode rest <<<"$line"
  if [[ $rest == -\ * ]]; then
    what=- code=${rest#- }
  else
    what=${rest%%  *} code=${rest#*  }
  fi
  code=${code#"${code%%[! ]*}"}
  n=$((n + 1))
  [ "$fpu" = - ] && fpu=softvfp
  out=flagged.s
  [ "$what" = - ] && out=passing.s
  {
    printf '\t.arch %s\n\t.fpu %s\n\t.%s\n\t.type case_%d, %%function\n' "$arch" "$fpu" "$mode" "$n"
    [ "$mode" = thumb ] && printf '\t.thumb_func\n'
    printf 'case_%d:\n\t%s\n' "$n" "$code"
  } >> $out
  if [ "$what" != - ]; then
    expected+="flagged.o: case_$n+0x0: $what"$'\n'
    flagged=$((flagged + 1))
  fi
done <<<"$table"
expected+="flagged.o: $flagged instructions that ARMv4T lacks"

failed=0
for f in flagged passing; do
  arm-linux-gnueabi-as -o $f.o $f.s
done
status=0
out=$("$scan" flagged.o | sed -E 's/ \[[0-9a-f]+\]$//') || status=$?
if [ "$out" != "$expected" ] || [ $status -ne 1 ]; then
  echo "the scan of the instructions that ARMv4T lacks (status $status) differs:"
  diff <(echo "$expected") <(echo "$out") || true
  failed=1
fi
status=0
out=$("$scan" passing.o) || status=$?
if [ "$out" != "passing.o: 0 instructions that ARMv4T lacks" ] || [ $status -ne 0 ]; then
  printf 'the scan of ARMv4T instructions (status %d) reports:\n%s\n' $status "$out"
  failed=1
fi

# Without its symbol table a file cannot be told code from data: refused.
printf '\t.text\n\tmov r0, r1\n' > plain.s
arm-linux-gnueabi-as -o plain.o plain.s
arm-linux-gnueabi-strip -o stripped.o plain.o
status=0
out=$("$scan" stripped.o 2>&1) || status=$?
if [ "$out" != "armv4t-scan: stripped.o: no mapping symbols (stripped?): code cannot be told from data" ] ||
   [ $status -ne 2 ]; then
  printf 'a stripped file (status %d) gives:\n%s\n' $status "$out"
  failed=1
fi
exit $failed
