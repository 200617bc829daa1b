#pragma once
//! The registers by name, without their definitions: what code needs that stores, copies,
//! sends or hands on a register's records without reading its fields. Kept apart from
//! definition.hpp so that a change to that header rebuilds only the code that reads definitions.

#include <string_view>
#include <vector>

namespace tavrin {

struct Module;

//! The registers' tables, in catalogue order.
const std::vector<std::string_view>& tablesDesModules();

//! A register's `id` ("module1"), display name and table.
struct NomsModule {
  std::string_view id;
  std::string_view nom;
  std::string_view table;
};

//! The registers' names, in catalogue order.
const std::vector<NomsModule>& nomsDesModules();

//! Look-up by `id` ("module1") or by `table`; nullptr when unknown.
const Module* moduleParId(std::string_view id);
const Module* moduleParTable(std::string_view table);

}  // namespace tavrin
