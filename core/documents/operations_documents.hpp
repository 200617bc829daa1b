#pragma once
//! The operations on A4 documents and exports, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsDocuments();

}  // namespace tavrin
