#!/bin/sh
# Link launcher of the stub (CMake's RULE_LAUNCH_LINK): usage link_stub.sh TIMESTAMP COMMAND...
# - stamps the PE file with TIMESTAMP (ld takes SOURCE_DATE_EPOCH), not the build time;
# - links with the win32 thread model's driver when it is installed: its runtime is about 28 KB
#   smaller than the posix one that the rest of the build needs for GoogleTest. The stub uses no
#   threads, so objects compiled for either model link the same.
stamp=$1
shift
case "$1" in
  *-g++-posix)
    if command -v "${1%-posix}-win32" >/dev/null 2>&1; then
      compiler=${1%-posix}-win32
      shift
      set -- "$compiler" "$@"
    fi
    ;;
esac
SOURCE_DATE_EPOCH=$stamp exec "$@"
