// The in-memory InputFile now lives beside the other in-memory implementations.
#pragma once

#include "platform/memory_input_file.h"
