#pragma once
//! The operations that lay out forms, the calendar and a module's table, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsMiseEnPage();

}  // namespace tavrin
