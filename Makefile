# Front door: every target first makes sure the machine has what it needs (scripts/bootstrap).
JOBS ?= $(shell nproc)
.PHONY: build test demo bench fuzz bootstrap clean native win32 install uninstall

bootstrap:
	@scripts/bootstrap

win32: bootstrap
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS) -- --no-print-directory

# The native CLI embeds the Windows stub, so the win32 build comes first.
native: bootstrap win32
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS) -- --no-print-directory

build: win32 native

test: build
	@scripts/run-tests

demo: build
	@scripts/demo

bench: build
	@scripts/bench

fuzz: bootstrap
	@scripts/fuzz

# szybki, its man page, bash completion and CMake package under PREFIX (DESTDIR before it, for a
# staged install). The list of what was installed is kept in the build and installed beside the
# files (share/szybki/install_manifest.txt): `make uninstall`, or xargs rm on that list, removes them.
PREFIX ?= /usr/local
DESTDIR ?=
install: build
	@DESTDIR="$(DESTDIR)" scripts/install-szybki install "$(PREFIX)"

uninstall:
	@scripts/install-szybki uninstall

clean:
	rm -rf build
