// The installer's normal end with a chosen exit code, from anywhere, even from inside the
// handling of a message: COM is released and the run time's termination steps run.
#pragma once

namespace szybki::app {

[[noreturn]] void EndProgram(int exitCode);

}  // namespace szybki::app
