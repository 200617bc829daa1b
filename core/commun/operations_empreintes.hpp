#pragma once
//! The hashing operations, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsEmpreintes();

}  // namespace tavrin
