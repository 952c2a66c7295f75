// The store's classes that most store headers only name by reference. A header that declares
// functions on them includes this instead of their definitions, so a file that only calls the store
// never parses the engine binding (<filesystem>, <functional>, <unordered_map>) or the change
// journal's values.
#pragma once

#include <initializer_list>

namespace zuvo::store {

class Param;
// The numbered parameters of one statement (?1, ?2, ...).
using Params = std::initializer_list<Param>;
class Connection;
class Row;
struct Store;
class WriteTx;
class Fields;

}  // namespace zuvo::store
