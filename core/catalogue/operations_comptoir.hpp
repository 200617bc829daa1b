#pragma once
//! The counter's operations on the price list, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsComptoir();

}  // namespace tavrin
