// The e2e tests use the shared harness under their own namespace's name.
#pragma once

#include "tests/harness/harness.h"

namespace e2e {
using namespace harness;
}  // namespace e2e
