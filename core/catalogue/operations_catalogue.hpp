#pragma once
//! The catalogue's operations, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsCatalogue();

}  // namespace tavrin
