#pragma once
//! The operations on roles and invitations, as the core's table lists them.

#include "appel/appel.hpp"

#include <vector>

namespace tavrin {

std::vector<Operation> operationsAcces();

}  // namespace tavrin
