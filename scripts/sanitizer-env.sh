# What the sanitized programs read at start; sourced by scripts/test --sanitize.
#
# Leak checks are off: the test mains end with std::_Exit, which skips the check anyway, and
# the programs the tests start (stand-ins, the companion) exit leaving Qt's and gRPC's global
# objects behind by design; their reports would only be about libraries we do not build.
# UBSan stops at its first finding (the build has -fno-sanitize-recover) and says where.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Stacks with names and lines when a symbolizer is installed.
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$symbolizer}
unset symbolizer
