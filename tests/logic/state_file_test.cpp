#include "tests/support/program_fixture.h"
