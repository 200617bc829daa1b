#pragma once
//! The operations on dates, numbers and amounts as typed and shown, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsFormats();

}  // namespace tavrin
