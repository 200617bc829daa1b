#pragma once
//! The operations of a module's list, its record view and its forms, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsListes();

}  // namespace tavrin
