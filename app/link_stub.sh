#!/bin/sh
# Link launcher of the stub (CMake's RULE_LAUNCH_LINK): usage link_stub.sh TIMESTAMP COMMAND...
# - stamps the PE file with TIMESTAMP (ld takes SOURCE_DATE_EPOCH), not the build time;
# - links with the win32 thread model's driver: its runtime is about 28 KB smaller than the posix
#   one that the rest of the build needs for GoogleTest, and the stub's size budget counts on it.
#   The stub uses no threads, so objects compiled for either model link the same. Without that
#   driver the link fails: a stub quietly linked with the posix runtime would be over the budget.
stamp=$1
shift
case "$1" in
  *-g++-posix)
    compiler=${1%-posix}-win32
    if ! command -v "$compiler" >/dev/null 2>&1; then
      echo "link_stub.sh: $compiler is missing: install g++-mingw-w64-i686-win32 (scripts/bootstrap)" >&2
      exit 1
    fi
    shift
    set -- "$compiler" "$@"
    ;;
esac
SOURCE_DATE_EPOCH=$stamp exec "$@"
