#!/usr/bin/env bash
# Builds QSOTRAK and runs every test (unit tests, the end-to-end tests of
# the real program, the install test) in three configurations:
#   default   RelWithDebInfo, warnings as errors
#   release   Release, warnings as errors
#   sanitize  AddressSanitizer and UndefinedBehaviorSanitizer
# and then, as a fourth step:
#   fuzz      the libFuzzer targets of the readers of outside input, built
#             with clang under both sanitizers: the ADIF reader for 60
#             seconds, the drop-file readers and the line's reading for 20
#             seconds each, from their committed corpora
# Name configurations as arguments to run only those (e.g. `test.sh default`).
# Installs the Debian packages it needs when they are missing (as root, or
# through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/ensure-packages.sh all

build=${QSOTRAK_BUILD_DIR:-build}
configurations=("$@")
((${#configurations[@]})) || configurations=(default release sanitize fuzz)

# Runs the fuzzer `$2` of the build directory `$1` for `$3` seconds, with
# libFuzzer's further options `$4` (one word, or empty): the committed
# corpora `$5`... are its seeds, and what it finds goes to a scratch corpus
# beside it, so the tree stays as it is. Its running commentary goes to a
# log there; its closing figures, or the whole end of the log on a
# failure, are shown. An input that makes it fail is left in the build
# directory.
run_fuzzer() {
  local dir="$1" name="$2" seconds="$3"
  local options
  read -ra options <<<"$4"
  local seeds=("${@:5}")
  local corpus="$dir/$name.corpus" log="$dir/$name.log"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  echo "--- $name, $seconds s"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$dir/$name-" "${options[@]}" "$corpus" "${seeds[@]}" \
      </dev/null >"$log" 2>&1; then
    grep -E '^(Done|stat::)' "$log"
  else
    tail -n 60 "$log"
    echo "fuzz: $name failed; its input is in $dir" >&2
    return 1
  fi
}

for configuration in "${configurations[@]}"; do
  case "$configuration" in
    default) dir=$build; options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQSOTRAK_WERROR=ON) ;;
    release) dir=$build-release; options=(-DCMAKE_BUILD_TYPE=Release -DQSOTRAK_WERROR=ON) ;;
    # g++ 12 warns falsely in its own headers under the sanitizers; the two
    # builds above hold the code to warnings as errors.
    sanitize) dir=$build-sanitize
              options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQSOTRAK_SANITIZE=ON -DQSOTRAK_BUILD_BENCH=OFF) ;;
    fuzz) dir=$build-fuzz
          options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
                   -DQSOTRAK_FUZZ=ON -DQSOTRAK_BUILD_TESTS=OFF -DQSOTRAK_BUILD_BENCH=OFF) ;;
    *) echo "unknown configuration: $configuration (default, release, sanitize, fuzz)" >&2; exit 2 ;;
  esac
  echo "=== $configuration: ${options[*]}"
  cmake -S . -B "$dir" "${options[@]}"
  if [[ $configuration == fuzz ]]; then
    cmake --build "$dir" -j"$(nproc)" --target adif_fuzzer drop_file_fuzz line_codec_fuzz
    # The ADIF reader reads any log in bounded memory: a run that grows
    # past a small limit, or asks for a large block, fails.
    run_fuzzer "$dir" adif_fuzzer 60 "-rss_limit_mb=512 -malloc_limit_mb=8" tests/fuzz/adif_corpus
    run_fuzzer "$dir" drop_file_fuzz 20 "" samples tests/fuzz/drop_file_corpus
    run_fuzzer "$dir" line_codec_fuzz 20 "" tests/fuzz/corpus
    continue
  fi
  cmake --build "$dir" -j"$(nproc)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
done
