#pragma once
//! The operations on the business's identity and this device's settings, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsIdentite();

}  // namespace tavrin
