// The installer stub and the uninstaller built into `szybki`, so that `szybki pack` needs no --stub. Its bytes are
// generated into the build (cmake/embed.cmake); empty when the build had no stub to embed.
#pragma once

#include <cstdint>
#include <span>

namespace szybki::cli {

std::span<const uint8_t> EmbeddedStub();
// The uninstaller (Odinstaluj.exe) that installers with the uninstaller carry, likewise.
std::span<const uint8_t> EmbeddedUninstaller();

}  // namespace szybki::cli
