#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The text engines' portable objects (built with -U__SSE2__, what processors without SSE2 run)
# hold no SSE2 compare, nor the other instructions of the SSE2 kernels: none of those kernels has
# leaked into them. The same search must find them in the same sources' ordinary objects, so
# that it is known to see them.
#   portable_objects.sh OBJECT... -- PORTABLE_OBJECT...
# An argument may be a CMake list (objects joined by ';'). Only objects of src/textcmd are looked
# at; the test programs' own are left aside, and of the ordinary objects only those of the
# sources that have a portable twin.
set -uo pipefail
if ! command -v objdump >/dev/null 2>&1; then
    echo "SKIP: objdump not installed (binutils)"
    exit 77
fi
# SSE2 compares, and the packed logic and byte shifts the kernels use (pxor is left out: the
# compiler zeroes with it in any code).
compares='\b(v?pcmpeq[bwdq]|v?pcmpgt[bwdq]|v?pmovmskb|v?ps[rl]ldq|v?por|v?pandn?)\b'
ordinary=()
portables=()
side=ordinary
for argument in "$@"; do
    if [[ $argument == -- ]]; then
        side=portable
        continue
    fi
    IFS=';' read -r -a objects <<<"$argument"
    for object in "${objects[@]}"; do
        [[ $object == */src/textcmd/* ]] || continue
        if [[ $side == ordinary ]]; then
            ordinary+=("$object")
        else
            portables+=("$object")
        fi
    done
done
declare -A twin=()
status=0
portable=0
for object in "${portables[@]}"; do
    portable=$((portable + 1))
    twin[$(basename "$object")]=1
    found=$(objdump -d --no-show-raw-insn "$object" | grep -cE "$compares")
    if ((found > 0)); then
        echo "FAIL: $object holds $found SSE2 compares:"
        objdump -d --no-show-raw-insn "$object" | grep -E "$compares" | head -n 5
        status=1
    fi
done
sse2=0
for object in "${ordinary[@]}"; do
    [[ -n ${twin[$(basename "$object")]:-} ]] || continue
    sse2=$((sse2 + 1))
    found=$(objdump -d --no-show-raw-insn "$object" | grep -cE "$compares")
    if ((found == 0)); then
        echo "FAIL: no SSE2 compare found in $object, the SSE2 build of a portable object"
        status=1
    fi
done
if ((sse2 == 0 || portable == 0)); then
    echo "FAIL: no objects to look at ($sse2 with SSE2, $portable portable)"
    exit 1
fi
echo "portable objects: $portable looked at; the $sse2 ordinary objects of the same sources have SSE2 compares"
exit "$status"
