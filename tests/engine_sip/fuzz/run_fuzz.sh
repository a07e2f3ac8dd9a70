#!/usr/bin/env bash
# Builds the unwrap+parse fuzzer with clang (libFuzzer, ASan, UBSan) and runs it for a
# bounded time. Exit 0: no crash and no sanitizer report; 77: clang is not installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$1"; bin="$2"; seconds="${3:-20}"
command -v clang++ >/dev/null || { echo "clang++ not found"; exit 77; }
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
# Through the compiler cache as every other build: a fresh checkout builds it from the cache.
top="$(cd "$here/../../.." && pwd)"
. "$top/scripts/compiler-cache"
if [ ! -f "$bin/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$bin" "${gen[@]}" -DCMAKE_CXX_COMPILER=clang++ -DPAVO_SRC="$src" "${compiler_cache_args[@]}" >/dev/null
fi
# Two jobs, as many as the ctest slots this test holds (PROCESSORS).
cmake --build "$bin" -j 2 >/dev/null
corpus="$bin/corpus"
mkdir -p "$corpus"
cd "$bin"
./sip_unwrap_parse_fuzzer -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=8000 \
  -print_final_stats=1 "$corpus" "$here/seeds"
